// Microsoft's DirectX setup engine, DSetup.dll, which the payload extracts
// into the working folder: loaded from there, checked against the machine's
// DirectX, and run to install the Direct3D 9 pieces the product needs.
#pragma once

#include <windows.h>

#include <string>

class installation_page;

class directx_setup {
public:
    // Loads "DSetup.dll" from `folder` (a full path) and keeps it only when it
    // answers DirectXSetupGetVersion with a DirectX recent enough. An empty
    // folder loads nothing.
    explicit directx_setup(std::wstring folder);
    directx_setup(directx_setup const&) = delete;
    directx_setup& operator=(directx_setup const&) = delete;
    ~directx_setup();

    bool usable() const { return module_ != nullptr; }

    // Runs the engine with the folder as its source, owned by `owner`; true
    // when it reports success (a restart it asks for is not passed on). False
    // at once when the library lacks one of the two setup calls.
    bool run(HWND owner);

private:
    std::wstring folder_;
    HMODULE module_ = nullptr;
};

// The engine's callback: on progress messages it lets the pending window
// messages through (those of the page given to directx_pump_scope); it
// answers every question with 1 (OK) and shows nothing.
DWORD WINAPI directx_callback(DWORD reason, DWORD message_type, char* message, char* name, void* info);

// The engine's callback carries no context: while one of these lives, the
// callback pumps through `page`.
class directx_pump_scope {
public:
    explicit directx_pump_scope(installation_page& page);
    directx_pump_scope(directx_pump_scope const&) = delete;
    directx_pump_scope& operator=(directx_pump_scope const&) = delete;
    ~directx_pump_scope();

private:
    installation_page* previous_;
};

// Deletes "D3DX9_43.dll" from `folder` when it is a 64-bit image (a wrong
// copy in the 32-bit system folder, which the engine would otherwise leave
// in place). Every error is ignored.
void remove_64_bit_d3dx9(std::wstring const& folder) noexcept;
