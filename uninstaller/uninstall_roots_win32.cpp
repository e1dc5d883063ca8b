#include "uninstaller/uninstall_roots.h"

#include "product/product_version.h"
#include "text/path_text.h"
#include "winsys/file_system.h"
#include "guarded_files/object_handle.h"

#include <windows.h>
#include <shlobj.h>

namespace {

std::wstring shell_folder(int csidl) {
    wchar_t buffer[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer);
    return buffer;
}

// The shell folder `csidl` (with `below` appended) as a root, as the system
// names it and, when that differs, by its final path.
void add_shell_root(std::vector<uninstall_root>& roots, int csidl, std::wstring_view below, bool shortcuts_only) {
    std::wstring const folder = shell_folder(csidl);
    if (folder.empty()) return;
    auto const root = [below](std::wstring const& base) { return below.empty() ? base : join_path(base, below); };
    roots.push_back({root(folder), shortcuts_only});
    std::wstring const final_folder = kiv::folder_final_path(folder);
    if (!final_folder.empty() && !kiv::equal_ignoring_case(final_folder, folder))
        roots.push_back({root(final_folder), shortcuts_only});
}

}  // namespace

std::vector<uninstall_root> uninstall_roots(std::wstring const& program) {
    std::vector<uninstall_root> roots{{std::wstring(parent_of(program)), false}};
    // The maker's folders among the application data.
    for (int csidl : {CSIDL_COMMON_APPDATA, CSIDL_APPDATA}) add_shell_root(roots, csidl, L"" LUMENIX_MAKER_NAME, false);
    // The samples' folders: the desktops and the documents.
    for (int csidl : {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DOCUMENTS, CSIDL_PERSONAL})
        add_shell_root(roots, csidl, L"", false);
    // The Start menu: shortcuts only.
    for (int csidl : {CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS}) add_shell_root(roots, csidl, L"", true);
    return roots;
}
