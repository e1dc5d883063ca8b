/*
 * Runs the DirectX setup engine from a given folder and reports whether it succeeded. The
 * constructor loads DSetup.dll and keeps it only if its version check passes; run then looks up
 * the entry points, clears a misplaced 64-bit library away, registers the callback and starts the
 * engine. While the engine works, its progress messages reach directx_callback, which finds the
 * page to pump through a file-wide pointer that directx_pump_scope sets and restores.
 */
#include "install/directx_setup.h"

#include "install/directx_rules.h"
#include "install/installation_page.h"
#include "text/path_text.h"
#include "guarded_files/link_guard.h"
#include "winsys/file_system.h"
#include "winsys/known_folders.h"
#include "winsys/system_library.h"
#include "winsys/trace.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace {

using get_version_function = INT(WINAPI*)(DWORD* version, DWORD* revision);
using callback_function = DWORD(WINAPI*)(DWORD, DWORD, char*, char*, void*);
using set_callback_function = INT(WINAPI*)(callback_function callback);
using setup_function = INT(WINAPI*)(HWND owner, wchar_t* source_folder, DWORD flags);

// The page whose messages the engine's progress lets through.
installation_page* pumping_page = nullptr;

std::wstring hex(DWORD value) {
    wchar_t text[16] = {};
    // Eight digits, padded with zeros: 0x00040009 becomes "00040009", which fits the 16 characters
    // with its terminator.
    std::swprintf(text, std::size(text), L"%08lX", static_cast<unsigned long>(value));
    return text;
}

template <class Function>
Function export_of(HMODULE module, char const* name) {
    // A missing export stays null through both casts, so callers test the result before calling
    // it.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

directx_setup::directx_setup(std::wstring folder) : folder_(std::move(folder)) {
    if (folder_.empty()) return;
    std::wstring const engine = join_path(folder_, L"DSetup.dll");
    module_ = kiv::load_library(engine.c_str());
    if (!module_) {
        kiv::trace_warning(L"No DirectX update: the engine \"" + engine + L"\" cannot be loaded (error " +
                           std::to_wstring(GetLastError()) + L")");
        return;
    }
    DWORD version = 0, revision = 0;
    auto const get_version = export_of<get_version_function>(module_, "DirectXSetupGetVersion");
    bool const answered = get_version && get_version(&version, &revision);
    if (answered)
        kiv::trace_info(L"DirectXSetupGetVersion: version 0x" + hex(version) + L", revision 0x" + hex(revision));
    // Both numbers must reach their minimum: version 0x00040009 with revision 903 passes, with
    // revision 902 the engine is unloaded again.
    if (!answered || !directx_version_sufficient(version, revision)) {
        kiv::trace_warning(L"No DirectX update: the engine is missing or too old");
        FreeLibrary(module_);
        module_ = nullptr;
    }
}

directx_setup::~directx_setup() {
    if (module_) FreeLibrary(module_);
}

bool directx_setup::run(HWND owner) {
    auto const set_callback = export_of<set_callback_function>(module_, "DirectXSetupSetCallback");
    auto const setup = export_of<setup_function>(module_, "DirectXSetupW");
    if (!set_callback || !setup) return false;
    std::wstring const system_x86 = known_folder(FOLDERID_SystemX86);
    // Done before the engine starts, so that it does not meet the wrong file in the 32-bit system
    // folder.
    if (!system_x86.empty()) remove_64_bit_d3dx9(system_x86);
    set_callback(directx_callback);
    // The engine takes a pointer to writable text, so it gets a copy and folder_ stays as it is.
    std::wstring source = folder_;
    // The engine loads its companion library by its bare name, which the
    // program's search (the system folder only) would not find: its folder,
    // the protected working folder, joins the search while it runs.
    kiv::library_folder_scope const companions(folder_.c_str());
    INT const result = setup(owner, source.data(), directx_setup_flags);
    bool const succeeded = directx_setup_succeeded(result);
    kiv::trace(succeeded ? kiv::trace_level::info : kiv::trace_level::failure,
               L"DirectXSetupW answered " + std::to_wstring(result));
    return succeeded;
}

DWORD WINAPI directx_callback(DWORD reason, DWORD, char*, char*, void*) {
    // Without a live directx_pump_scope the pointer is null and the message is only answered.
    if (reason == directx_progress_reason && pumping_page) pumping_page->pump_messages();
    return 1;
}

// Keeping the previous page lets scopes nest: the inner one's end gives the outer page back.
directx_pump_scope::directx_pump_scope(installation_page& page) : previous_(std::exchange(pumping_page, &page)) {}

directx_pump_scope::~directx_pump_scope() { pumping_page = previous_; }

void remove_64_bit_d3dx9(std::wstring const& folder) noexcept {
    try {
        std::wstring const path = join_path(folder, L"D3DX9_43.dll");
        std::string bytes;
        {
            // The inner block closes the file before the deletion below, which an open handle
            // could block.
            std::ifstream file(kiv::native_path(path), std::ios::binary);
            if (!file) return;
            bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        // Deleted relative to the system's folder, never through a link.
        if (is_64_bit_image(bytes)) kiv::remove_below(folder, path);
    } catch (...) {
        // An unreadable file stays as it is; the engine deals with it.
    }
}
