/*
 * Accepts a folder only if it matches a registered one, and asks whether it is kept only after
 * that.
 */
#include "uninstaller/installation_folder.h"

#include "guarded_files/link_guard.h"

#include <algorithm>

folder_verdict judge_installation_folder(std::wstring const& own_folder, std::vector<std::wstring> const& registered,
                                         bool kept) {
    std::wstring const own = kiv::normal_absolute_path(own_folder);
    bool const is_registered = !own.empty() && std::any_of(registered.begin(), registered.end(), [&](std::wstring const& folder) {
        std::wstring const normal = kiv::normal_absolute_path(folder);
        // Each inside the other means the same folder; one test alone would also accept a parent
        // or a subfolder.
        return !normal.empty() && kiv::is_inside(normal, own) && kiv::is_inside(own, normal);
    });
    if (!is_registered) return folder_verdict::not_registered;
    return kept ? folder_verdict::accepted : folder_verdict::not_kept;
}
