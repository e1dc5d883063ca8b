// Files and folders deleted and copied relative to a folder held open as
// itself, and held folders deleted by their own handles: for the
// uninstaller's removal of its own folder and of itself, where no name above
// the held folder may be resolved again (Windows only).
#pragma once

#ifdef _WIN32
#include "winsys/kernel_handle.h"

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace kiv {

// Deletes the object `name` (a name without a folder) in the open folder
// `folder`: opened relative to the folder's handle as itself (a link is
// deleted as the link, never its target), a read-only attribute cleared on
// that handle, and deleted by it. 0 when it is gone or was not there, else
// the Windows error (ERROR_DIR_NOT_EMPTY for a folder that holds something;
// ERROR_ACCESS_DENIED for a running program's image).
DWORD remove_in(HANDLE folder, std::wstring const& name);

// Deletes the open folder `folder` by its own handle (opened with DELETE
// access) when it is empty: it goes once its last handle is closed. 0, or
// the Windows error (ERROR_DIR_NOT_EMPTY when something is in it).
DWORD remove_held_folder(HANDLE folder);

// Copies the content of the open file `source` (opened for reading) into the
// file `name` created in the open folder `folder` (create_file_in: never an
// existing file), written through to the disk. False on failure, with the
// new file deleted again.
bool copy_into(HANDLE source, HANDLE folder, std::wstring const& name);

// A held folder and the folders above it, opened for their deletion by handle.
struct removal_chain {
    // The held folder first, then the folders above it in their order; each
    // held without delete sharing.
    std::vector<kernel_handle> folders;
    // How many of them, from the first, were opened with DELETE access.
    std::size_t removable = 0;
};

// Takes `held` (the folder at `folders[0]`, by its final path, held open
// without delete sharing and without DELETE access, so that renames into it
// still work) for its removal, with the folders `folders[1...]` above it,
// each the parent of the one before, up to the first that cannot be taken:
// - each folder above is opened by its path, while the one below keeps it
//   from being renamed, with DELETE access, and kept only when it is a folder
//   and no link and the name of the one below, opened in it, is that very
//   folder (the same file identity);
// - the held folder is then opened again with DELETE access, relative to its
//   parent (the first of those, or its parent opened for this alone), and
//   kept only when it is the same folder as `held`, which is closed for that
//   (its own hold would refuse the new open).
// Without DELETE access to the held folder, it comes back alone, opened
// again so, with `removable` 0; empty when even that failed (`held` is then
// lost). `held` is moved from.
removal_chain take_for_removal(kernel_handle& held, std::vector<std::wstring> const& folders);

}  // namespace kiv
#endif
