#include "install/shortcut.h"

#include "text/file_name.h"
#include "text/path_text.h"

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <system_error>

namespace {

void throw_if_failed(HRESULT result) {
    if (FAILED(result)) throw std::system_error(static_cast<int>(result), std::system_category());
}

// COM for this thread for as long as the object lives. A thread already in
// the multithreaded apartment keeps it, and is then not uninitialised.
class com_apartment {
public:
    com_apartment() {
        HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (result != RPC_E_CHANGED_MODE) throw_if_failed(result);
        initialised_ = SUCCEEDED(result);
    }
    com_apartment(com_apartment const&) = delete;
    com_apartment& operator=(com_apartment const&) = delete;
    ~com_apartment() {
        if (initialised_) CoUninitialize();
    }

private:
    bool initialised_ = false;
};

}  // namespace

// The extension is appended as text: a dot in the name is no extension.
std::wstring shortcut_path(std::wstring const& target, std::wstring const& folder, std::wstring const& name) {
    return join_path(folder, name.empty() ? kiv::file_stem(target) : name) + L".lnk";
}

std::wstring create_shortcut(std::wstring const& target, std::wstring const& folder, std::wstring const& name) {
    com_apartment apartment;
    std::wstring link_path;
    {
        // The interfaces are released before the apartment ends.
        Microsoft::WRL::ComPtr<IShellLinkW> link;
        throw_if_failed(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link)));
        if (!link) throw_if_failed(E_POINTER);
        // Their results are not examined: a bad target shows up when saving.
        link->SetPath(target.c_str());
        link->SetWorkingDirectory(std::wstring(parent_of(target)).c_str());
        Microsoft::WRL::ComPtr<IPersistFile> file;
        throw_if_failed(link.As(&file));
        link_path = shortcut_path(target, folder, name);
        throw_if_failed(file->Save(link_path.c_str(), TRUE));
    }
    return link_path;
}
