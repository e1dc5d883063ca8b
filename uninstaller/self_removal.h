// How the uninstaller removes itself. A running program's file cannot be
// deleted on Windows (its image is mapped), so the uninstaller copies itself,
// reading its file through the handle of the held installation folder, into
// a fresh folder below the parent of the working folders, which only
// administrators may change (undo/backup.h), writing the copy relative to
// that folder's handle, and starts it with "/cleanup". The copy inherits a
// handle of this process and the handles by which the uninstaller holds its
// folder and the created folders above it, and nothing else; it waits for
// this process to end, then deletes the uninstaller relative to the held
// folder's handle and each emptied folder by its own handle, the deepest
// first: no path is resolved again, so nothing outside those folders can be
// reached. The log and its companion go before that, from the uninstaller
// itself, so that its final message names everything done and says that the
// uninstaller and its folders wait for its end. The copy shows what it could
// not remove in a message of its own (none in a quiet run), and finally has
// its own file deleted at the next restart: renamed by its handle into a
// fresh folder at the root of its volume that only administrators can
// change, and that name scheduled (kiv::remove_or_schedule); its emptied
// folder goes at once. When the copy cannot be made or started, the
// uninstaller's own file waits for the restart in the same way, which the
// final message says, and the emptied folders go at once.
#pragma once

#include "uninstaller/uninstall_plan.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include "winsys/kernel_handle.h"
#endif

// What the copy is told.
struct cleanup_order {
    std::uintptr_t parent_process = 0;  // an inherited handle with SYNCHRONIZE access
    int language = 0;                   // the installer language of a message about what could not be removed
    bool quiet = false;                 // no message at all
    // How many of `folders`, from the first, go when they are empty.
    std::size_t removable = 0;
    // Inherited handles of held folders: the installation folder (where the
    // uninstaller lies), then the folders above it, in their order.
    std::vector<std::uintptr_t> folders;
    friend bool operator==(cleanup_order const&, cleanup_order const&) = default;
};

// One argument as the command-line parser of Windows reads it back: in
// double quotes, with the backslashes before a quote doubled.
std::wstring quoted_argument(std::wstring_view text);

// The arguments after the program name:
// "/cleanup <process> <language> <quiet: 0 or 1> <removable> <folder>...".
std::wstring cleanup_arguments(cleanup_order const& order);

// The order of a command line's arguments (the program name excluded); none
// when they are not a cleanup order (at least one folder, no more removable
// folders than folders).
std::optional<cleanup_order> parse_cleanup_arguments(std::vector<std::wstring> const& arguments);

// The folders to remove once the uninstaller is gone: its folder and the
// `levels` - 1 above it, the deepest first (never a root).
std::vector<std::wstring> cleanup_folders(std::wstring const& program, std::size_t levels);

#ifdef _WIN32
// Removes what goes with the running uninstaller at `program` (by its final
// path), whose folder `folder` holds (installation_folder.h): the log and its
// companion now, relative to that handle, then the program itself and the
// `folder_levels` created folders that hold it (its own and those above it,
// when they are empty) through the clean-up copy, once this process has
// ended. What is done, kept or failed now goes into `outcome`, and so does
// what waits for the copy (outcome.after_exit); `folder` is handed on.
// `language` and `quiet` go to the copy for its own message.
void remove_after_exit(kiv::kernel_handle& folder, std::wstring const& program, std::size_t folder_levels,
                       int language, bool quiet, uninstall_outcome& outcome);

// The work of the copy; its exit code: 0 done, 1 not a valid order (nothing
// done), 2 something could not be removed.
int run_cleanup(cleanup_order const& order);
#endif
