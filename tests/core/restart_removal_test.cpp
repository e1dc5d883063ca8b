// What follows a deletion that failed: a running program moves aside and
// waits for the restart, a file held without delete sharing waits where it
// lies (where no one else can change its way), and a denied one fails.
#include "guarded_files/restart_removal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kiv::after_failed_removal;
using kiv::removal_stage;

// Windows error codes.
constexpr std::uint32_t file_not_found = 2, path_not_found = 3, access_denied = 5, sharing_violation = 32,
                        lock_violation = 33, disk_full = 112, link_refused = 4395, not_empty = 145;

}  // namespace

TEST(next_after_failed_removal, access_denied_is_in_use_only_after_the_right_to_delete_was_granted) {
    struct case_row {
        removal_stage stage;
        std::uint32_t error;
        after_failed_removal expected;
    };
    case_row const rows[] = {
        {removal_stage::opening, file_not_found, after_failed_removal::gone},
        {removal_stage::opening, path_not_found, after_failed_removal::gone},
        {removal_stage::deleting, file_not_found, after_failed_removal::gone},
        // Not ours to delete: no wait, a failure.
        {removal_stage::opening, access_denied, after_failed_removal::failed},
        // Held by another program without delete sharing: cannot be renamed.
        {removal_stage::opening, sharing_violation, after_failed_removal::schedule_in_place},
        {removal_stage::opening, lock_violation, after_failed_removal::schedule_in_place},
        // Opened with the right to delete and still refused: a running program.
        {removal_stage::deleting, access_denied, after_failed_removal::move_aside},
        {removal_stage::deleting, sharing_violation, after_failed_removal::failed},
        {removal_stage::opening, link_refused, after_failed_removal::failed},
        {removal_stage::deleting, disk_full, after_failed_removal::failed},
        {removal_stage::deleting, not_empty, after_failed_removal::failed},
    };
    for (auto const& row : rows)
        EXPECT_EQ(kiv::next_after_failed_removal(row.stage, row.error), row.expected)
            << "stage " << static_cast<int>(row.stage) << ", error " << row.error;
}

TEST(restart_removals, the_moved_file_then_its_folder_at_the_root_of_the_volume) {
    std::wstring const folder = kiv::restart_folder_path(L"D:\\", L"00001a2b");
    EXPECT_EQ(folder, L"D:\\veltrand_restart_00001a2b");
    EXPECT_EQ(kiv::restart_folder_path(L"\\\\server\\share", L"7"), L"\\\\server\\share\\veltrand_restart_7");
    EXPECT_EQ(kiv::restart_removals(folder, L"Lumenix.exe"),
              (std::vector<std::wstring>{L"D:\\veltrand_restart_00001a2b\\Lumenix.exe", folder}));
}
