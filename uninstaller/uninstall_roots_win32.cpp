#include "uninstaller/uninstall_roots.h"

#include "product/product_version.h"
#include "winsys/file_system.h"

#include <windows.h>
#include <shlobj.h>

namespace {

std::wstring shell_folder(int csidl) {
    wchar_t buffer[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer);
    return buffer;
}

}  // namespace

std::vector<uninstall_root> uninstall_roots(std::wstring const& program) {
    std::vector<uninstall_root> roots{{kiv::wide_path(kiv::native_path(program).parent_path()), false}};
    // The maker's folders among the application data.
    for (int csidl : {CSIDL_COMMON_APPDATA, CSIDL_APPDATA})
        if (std::wstring const folder = shell_folder(csidl); !folder.empty())
            roots.push_back({folder + L"\\" LUMENIX_MAKER_NAME, false});
    // The samples' folders: the desktops and the documents.
    for (int csidl : {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DOCUMENTS, CSIDL_PERSONAL})
        if (std::wstring const folder = shell_folder(csidl); !folder.empty()) roots.push_back({folder, false});
    // The Start menu: shortcuts only.
    for (int csidl : {CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS})
        if (std::wstring const folder = shell_folder(csidl); !folder.empty()) roots.push_back({folder, true});
    return roots;
}
