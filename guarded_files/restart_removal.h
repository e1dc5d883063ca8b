// Removing a file that cannot go now: a running program (Windows refuses to
// delete its mapped image) or a file that another program holds open.
// Windows deletes what is scheduled (MOVEFILE_DELAY_UNTIL_REBOOT) by its
// path at the next start, and resolves that path again then, through any
// junction that someone made meanwhile: a name is scheduled only where
// nobody but the administrators can rename or replace a folder on its way.
// A file that can be opened for deletion is first renamed, by its handle,
// into a fresh folder at the root of its volume that only administrators can
// change, and that name is scheduled; a file that another program holds
// without delete sharing cannot be renamed, and is scheduled where it lies
// only when every folder on its way is kept from others.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

// Where a deletion failed: opening the file for deletion (which needs the
// right to delete it), or deleting it by the opened handle.
enum class removal_stage { opening, deleting };

// What follows a failed deletion.
enum class after_failed_removal {
    gone,               // nothing there any more
    move_aside,         // the right to delete was granted and the deletion refused: a running program
    schedule_in_place,  // held open by another program without delete sharing: cannot be renamed either
    failed,             // denied, or any other error: reported, nothing scheduled
};
after_failed_removal next_after_failed_removal(removal_stage stage, std::uint32_t error);

// The name of the folder at `volume_root` ("C:\") where files wait for the
// restart; `unique` makes it fresh.
std::wstring restart_folder_path(std::wstring_view volume_root, std::wstring_view unique);

// The names scheduled for deletion at the restart, in their order, for a file
// moved as `file_name` into `folder`: the file, then the folder (which
// Windows deletes only once it is empty).
std::vector<std::wstring> restart_removals(std::wstring const& folder, std::wstring const& file_name);

enum class removal_result { removed, missing, at_restart, failed };
struct removal_report {
    removal_result result = removal_result::failed;
    std::uint32_t error = 0;  // the Windows error of a failure
};

#ifdef _WIN32
// Deletes the file `path` below `base` without following a link (the folders
// on the way held, the file opened as itself, a read-only attribute cleared
// on that handle); when it cannot go now, prepares its deletion at the next
// restart as above. A failure (denied, a link, a folder on the way that
// others may change) changes nothing and reports the error.
removal_report remove_or_schedule(std::wstring const& base, std::wstring const& path);
#endif

}  // namespace kiv
