/*
 * Decides whether a folder can take the installation and words the refusal. The text rules run
 * first and the drive is looked up only for a folder that passes them; the resulting folder_check
 * then selects the message.
 */
#include "install/install_folder_check.h"

#include "product/product.h"
#include "product/text_ids.h"
#include "product/texts.h"

#include <windows.h>

namespace {

std::wstring reason(folder_check const& check) {
    switch (check.problem) {
    case folder_problem::none: return {};
    case folder_problem::not_full_path: return load_text(text_not_full_path);
    case folder_problem::bad_character: return format_text(load_text(text_name_bad_character), check.part);
    case folder_problem::bad_ending: return format_text(load_text(text_name_bad_ending), check.part);
    case folder_problem::device_name: return format_text(load_text(text_name_device), check.part);
    case folder_problem::too_long:
        // The longest folder that still passes: were the longest path inside 59 characters, the
        // text would say 259 - 59 = 200, and a folder of exactly 200 is accepted.
        return format_text(load_text(text_path_too_long), product_name,
                           std::to_wstring(longest_path - longest_path_in_installation));
    case folder_problem::no_such_drive: return format_text(load_text(text_no_such_drive), check.part);
    }
    return {};
}

}  // namespace

folder_check check_install_folder(std::wstring const& folder) {
    folder_check check = check_folder_text(folder, longest_path_in_installation);
    if (check.problem != folder_problem::none) return check;
    // A drive letter that names nothing here fails the first write; a
    // network path is left to the installation, which may wait for it.
    if (std::wstring const drive = drive_of(folder); !drive.empty()) {
        // GetDriveTypeW wants a root with its backslash, so "D:" is asked about as "D:\", while
        // the refusal names the bare "D:".
        std::wstring const root = drive + L"\\";
        if (GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR) return {folder_problem::no_such_drive, drive};
    }
    return check;
}

std::wstring install_folder_refusal(std::wstring const& folder, folder_check const& check,
                                    std::wstring const& separator) {
    return format_text(load_text(text_folder_unusable), folder) + separator + reason(check);
}
