#include "guarded_files/restart_removal.h"

namespace kiv {

namespace {
// Windows error codes, as Windows numbers them.
constexpr std::uint32_t file_not_found = 2, path_not_found = 3, access_denied = 5, sharing_violation = 32,
                        lock_violation = 33;
}  // namespace

after_failed_removal next_after_failed_removal(removal_stage stage, std::uint32_t error) {
    if (error == file_not_found || error == path_not_found) return after_failed_removal::gone;
    if (stage == removal_stage::opening) {
        // Denied at the opening is denied: the file is not ours to delete.
        if (error == sharing_violation || error == lock_violation) return after_failed_removal::schedule_in_place;
        return after_failed_removal::failed;
    }
    // The handle holds the right to delete, and the deletion is still
    // refused: the image of a running program (read-only files are cleared
    // before).
    if (error == access_denied) return after_failed_removal::move_aside;
    return after_failed_removal::failed;
}

std::wstring restart_folder_path(std::wstring_view volume_root, std::wstring_view unique) {
    std::wstring path(volume_root);
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    return path + L"veltrand_restart_" + std::wstring(unique);
}

std::vector<std::wstring> restart_removals(std::wstring const& folder, std::wstring const& file_name) {
    return {folder + L'\\' + file_name, folder};
}

}  // namespace kiv
