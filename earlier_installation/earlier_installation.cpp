/*
 * Decides what an earlier installation means for this one: how its version compares, which
 * language to start in, where its log may lie and whether that log may be relied on. The functions
 * work only on the values passed in and share no state. An optional without a value stands for
 * something that was not found or is not known, and each function that takes one settles what
 * follows from that.
 */
#include "earlier_installation/earlier_installation.h"

#include "product/languages.h"
#include "text/path_text.h"
#include "guarded_files/link_guard.h"

installed_product compare_installed(bool registered, std::optional<std::uint64_t> file_version,
                                    std::uint64_t product_version) {
    if (!registered) return {not_installed, 0, false};
    // A program without version information is taken for this version.
    if (!file_version || *file_version == product_version) return {same_installed, 0, false};
    if (*file_version > product_version) return {newer_installed, 0, true};
    // With file version 3 against product version 4, the result keeps 3; for a newer file the
    // version stays 0.
    return {older_installed, *file_version, true};
}

int earlier_language(std::optional<std::int32_t> recorded, int current) {
    // A recorded but untranslated index leads to English, not back to the current language.
    int const index = recorded ? *recorded : current;
    return is_translated(index) ? index : english_index;
}

std::vector<std::wstring> earlier_log_folders(std::optional<std::wstring_view> uninstall_command,
                                              std::wstring_view own_program,
                                              std::wstring_view registered_program) {
    std::vector<std::wstring> folders;
    // A path without a folder gives none: the log is never looked for in
    // the current directory.
    auto add_parent = [&folders](std::wstring_view path) {
        std::wstring_view const folder = parent_of(path);
        if (!folder.empty()) folders.emplace_back(folder);
    };
    // The order here is the order of the search. Equal folders are not merged, so one folder can
    // appear twice.
    if (uninstall_command) add_parent(*uninstall_command);
    add_parent(own_program);
    add_parent(registered_program);
    return folders;
}

bool earlier_log_trusted(std::wstring_view log_path, std::vector<std::wstring_view> const& machine_recorded,
                         std::optional<bool> folder_kept_by_administrators) {
    // An optional without a value also differs from true, so an unknown answer refuses the log.
    if (folder_kept_by_administrators != true) return false;
    std::wstring_view const log_folder = parent_of(log_path);
    for (std::wstring_view recorded : machine_recorded) {
        std::wstring_view const folder = parent_of(recorded);
        // Each folder must lie inside the other, which only the same folder fulfils; one direction
        // alone would also accept a parent or a subfolder.
        if (!folder.empty() && kiv::is_inside(folder, log_folder) && kiv::is_inside(log_folder, folder)) return true;
    }
    return false;
}
