/*
 * Opens the uninstaller's own folder first and judges it afterwards, so that the path and the
 * rights are both read from the one held handle. The registry's two records are reduced to final
 * folder paths and passed with them to judge_installation_folder. Each early return leaves the
 * verdict at not_registered.
 */
#include "uninstaller/installation_folder.h"

#include "guarded_files/folder_rights.h"
#include "guarded_files/link_guard.h"
#include "guarded_files/object_handle.h"
#include "product/product.h"
#include "product/product_path.h"
#include "earlier_installation/earlier_installation.h"
#include "text/path_text.h"
#include "uninstaller/uninstall_plan.h"

#include <windows.h>

namespace {

// The final path of the folder that holds `program`; empty when there is
// none.
std::wstring final_folder_of(std::wstring const& program) {
    std::wstring_view const folder = parent_of(program);
    return folder.empty() ? std::wstring() : kiv::folder_final_path(std::wstring(folder));
}

// Opening a folder as itself can yield a link, so the attributes are read from the handle: a
// directory without a reparse point passes.
bool is_plain_folder(HANDLE object) {
    BY_HANDLE_FILE_INFORMATION information{};
    return GetFileInformationByHandle(object, &information) &&
           (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

installation_folder hold_installation_folder(std::wstring const& module) {
    installation_folder folder;
    std::wstring const named(parent_of(module));
    folder.path = named;
    if (named.empty()) return folder;
    folder.handle = kiv::open_as_itself(named, READ_CONTROL | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (!folder.handle || !is_plain_folder(folder.handle.get())) {
        // A link or a file is not kept open, so callers find a null handle and the path as named.
        folder.handle.reset();
        return folder;
    }
    std::wstring const final_folder = kiv::normal_absolute_path(kiv::final_path(folder.handle.get()));
    // Without a final path nothing can be compared; the handle stays held, but the verdict remains
    // not_registered.
    if (final_folder.empty()) return folder;
    folder.path = final_folder;

    std::vector<std::wstring> registered;
    if (std::optional<std::wstring> const command = recorded_uninstall_command())
        registered.push_back(final_folder_of(command_program(*command)));
    registered.push_back(final_folder_of(kiv::find_registered_product_path(product_code)));
    bool const kept = kiv::folder_kept_by_administrators(folder.handle.get(), final_folder, kiv::guarded_rights::contents);
    folder.verdict = judge_installation_folder(final_folder, registered, kept);
    return folder;
}
