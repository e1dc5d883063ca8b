// How the uninstaller removes itself. A running program's file cannot be
// deleted on Windows (its image is mapped), so the uninstaller copies itself
// into a fresh folder below the parent of the working folders, which only
// administrators may change (records/backup.h), and starts that copy with
// "/cleanup", handing it a handle of its own process. The copy waits for
// this process to end, then deletes the uninstaller, its log and the created
// folders that held them (when they are empty), and finally has its own file
// deleted at the next restart: renamed by its handle into a fresh folder at
// the root of its volume that only administrators can change, and that name
// scheduled (kiv::remove_or_schedule), so that no path through a folder
// that others may change is resolved at the restart; its emptied folder goes at
// once. When the copy cannot be made or started, the uninstaller's log goes
// at once and its own file waits for the restart in the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the copy is told.
struct cleanup_order {
    std::uintptr_t parent_process = 0;  // an inherited handle with SYNCHRONIZE access
    std::size_t folder_levels = 0;      // folders above the uninstaller to remove when empty
    std::wstring program;               // the uninstaller's full path; its log lies beside it
};

// One argument as the command-line parser of Windows reads it back: in
// double quotes, with the backslashes before a quote doubled.
std::wstring quoted_argument(std::wstring_view text);

// The arguments after the program name: "/cleanup <handle> <levels> "<program>"".
std::wstring cleanup_arguments(cleanup_order const& order);

// The order of a command line's arguments (the program name excluded); none
// when they are not a cleanup order.
std::optional<cleanup_order> parse_cleanup_arguments(std::vector<std::wstring> const& arguments);

// The folders to remove once the uninstaller is gone: its folder and the
// `levels` - 1 above it, the deepest first (never a root).
std::vector<std::wstring> cleanup_folders(std::wstring const& program, std::size_t levels);

#ifdef _WIN32
// Starts the removal of the running uninstaller at `program` (and of the log
// beside it and `folder_levels` folders above). False when neither the copy
// nor the scheduling for the next restart worked.
bool remove_after_exit(std::wstring const& program, std::size_t folder_levels);

// The work of the copy; its exit code.
int run_cleanup(cleanup_order const& order);
#endif
