#include "install/shortcut.h"

#include "text/file_name.h"
#include "text/path_text.h"
#include "guarded_files/binary_file.h"
#include "guarded_files/link_guard.h"
#include "winsys/utf8_text.h"

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <filesystem>
#include <system_error>

namespace {

// `call` names the step that failed in the error, for the log.
void throw_if_failed(HRESULT result, char const* call) {
    if (FAILED(result)) throw std::system_error(static_cast<int>(result), std::system_category(), call);
}

// COM for this thread for as long as the object lives. A thread already in
// the multithreaded apartment keeps it, and is then not uninitialised.
class com_apartment {
public:
    com_apartment() {
        HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (result != RPC_E_CHANGED_MODE) throw_if_failed(result, "CoInitializeEx");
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

// The link's bytes, as the shell writes them into a file (IPersistStream
// into memory), written by the file layer relative to the held folder
// rather than by the shell through the path: an existing link of that name
// is emptied and written again, one that is a link itself or has a second
// name is refused.
void write_link(Microsoft::WRL::ComPtr<IShellLinkW> const& link, std::wstring const& folder,
                std::wstring const& link_path) {
    Microsoft::WRL::ComPtr<IPersistStream> persist;
    throw_if_failed(link.As(&persist), "IShellLinkW::QueryInterface(IPersistStream)");
    Microsoft::WRL::ComPtr<IStream> memory;
    throw_if_failed(CreateStreamOnHGlobal(nullptr, TRUE, &memory), "CreateStreamOnHGlobal");
    throw_if_failed(persist->Save(memory.Get(), TRUE), "IPersistStream::Save");
    HGLOBAL block = nullptr;
    throw_if_failed(GetHGlobalFromStream(memory.Get(), &block), "GetHGlobalFromStream");
    STATSTG status{};
    throw_if_failed(memory->Stat(&status, STATFLAG_NONAME), "IStream::Stat");
    void const* bytes = GlobalLock(block);
    if (!bytes) throw_if_failed(E_OUTOFMEMORY, "GlobalLock");
    struct unlock {
        HGLOBAL block;
        ~unlock() { GlobalUnlock(block); }
    } const unlocked{block};
    // The folder of the shortcuts (a folder of the system, or the group that
    // add_shortcut made in it) is held as it is.
    try {
        kiv::folder_chain const held(folder, folder);
        kiv::file_writer out(held, link_path);
        out.write(bytes, static_cast<std::size_t>(status.cbSize.QuadPart));
        out.close();
    } catch (std::filesystem::filesystem_error const& failure) {
        // The HRESULT of the file's error, naming the link.
        throw std::system_error(static_cast<int>(HRESULT_FROM_WIN32(static_cast<DWORD>(failure.code().value()))),
                                std::system_category(), "writing the link \"" + kiv::wide_to_utf8(link_path) + "\"");
    }
    SHChangeNotify(SHCNE_CREATE, SHCNF_PATHW | SHCNF_FLUSHNOWAIT, link_path.c_str(), nullptr);
}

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
        throw_if_failed(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link)),
                        "CoCreateInstance(ShellLink)");
        if (!link) throw_if_failed(E_POINTER, "CoCreateInstance(ShellLink)");
        // Their results are not examined: a bad target shows up when saving.
        link->SetPath(target.c_str());
        link->SetWorkingDirectory(std::wstring(parent_of(target)).c_str());
        link_path = shortcut_path(target, folder, name);
        write_link(link, folder, link_path);
    }
    return link_path;
}
