// Files and folders opened as themselves, for the checks that an elevated
// program makes on the object it is about to change (Windows only).
#pragma once

#include "winsys/heap_block.h"
#include "winsys/kernel_handle.h"

#include <windows.h>

#include <string>

namespace kiv {

// Throws the std::filesystem::filesystem_error of the Windows error `code`
// met doing `what` to `path`.
[[noreturn]] void throw_file_error(char const* what, std::wstring const& path, DWORD code);

// Whether `code` says that nothing is there (the file or a folder on the
// way is missing).
inline bool is_missing_error(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// Opens the object at `path` with FILE_FLAG_OPEN_REPARSE_POINT: a link is
// opened as the link, never followed. An invalid handle on failure (the
// reason in GetLastError()).
kernel_handle open_as_itself(std::wstring const& path, DWORD access, DWORD sharing);

// Creates the folder `path` with `security` and returns the handle of the
// creating call itself (NtCreateFile with FILE_CREATE): the folder held is
// the one made here, never one that someone put in its place between a
// creation and a second opening by name. An existing object at `path` is
// never opened. An invalid handle on failure (the reason in GetLastError()).
kernel_handle create_folder_as_itself(std::wstring const& path, PSECURITY_DESCRIPTOR security, DWORD access,
                                      DWORD sharing);

// Creates the file `name` (a name without a folder) in the open folder
// `folder` and returns the handle of the creating call, unshared: an object
// already of that name is never opened, and no path is resolved again
// above the folder. An invalid handle on failure (the reason in
// GetLastError()).
kernel_handle create_file_in(HANDLE folder, std::wstring const& name, DWORD access);

// Creates the folder `name` (a name without a folder) in the open folder
// `folder` with `security` (null: what the folder passes on) and returns the
// handle of the creating call itself, as create_folder_as_itself does; an
// object already of that name is never opened (ERROR_ALREADY_EXISTS).
kernel_handle create_folder_in(HANDLE folder, std::wstring const& name, PSECURITY_DESCRIPTOR security, DWORD access,
                               DWORD sharing);

// Opens the existing file or folder `name` (a name without a folder) in the
// open folder `folder` as itself, relative to that handle: no name above it
// is resolved again. An invalid handle on failure (the reason in
// GetLastError()).
kernel_handle open_in(HANDLE folder, std::wstring const& name, DWORD access, DWORD sharing);


// Opens the file `name` (a name without a folder) in the open folder
// `folder` as itself (a link there is opened as the link), creating it when
// it is missing; `created` tells which. An invalid handle on failure (the
// reason in GetLastError()).
kernel_handle open_file_in(HANDLE folder, std::wstring const& name, DWORD access, DWORD sharing, bool& created);

// Opens the file `name` (a name without a folder) in the open folder
// `folder` as a lock: created with `security` when missing, shared with
// nobody, and deleted when its handle closes, however the process ends.
// Another opener meets ERROR_SHARING_VIOLATION while it is open. An invalid
// handle on failure (the reason in GetLastError()).
kernel_handle open_lock_file_in(HANDLE folder, std::wstring const& name, PSECURITY_DESCRIPTOR security);

// Creates the file `name` (a name without a folder) in the open folder
// `folder`, readable and writable by this handle alone, marked temporary
// and deleted when the handle closes, however the process ends. An object
// already of that name is never opened. An invalid handle on failure (the
// reason in GetLastError()).
kernel_handle create_temporary_file_in(HANDLE folder, std::wstring const& name);

// Renames the open object (opened with DELETE access) to `name` in the open
// folder `folder` (a name without a folder); never over an existing object
// unless `replace`. A file keeps its identity, its rights and its content;
// a running program can be renamed. False on failure (the reason in
// GetLastError(); another volume gives ERROR_NOT_SAME_DEVICE).
bool rename_into(HANDLE object, HANDLE folder, std::wstring const& name, bool replace = false);

// What the open object is; a failed query counts as a link, so that nothing
// is done to an object that cannot be told apart.
bool is_link(HANDLE object);

// The path by which the system knows an open object; empty when it cannot
// be had.
std::wstring final_path(HANDLE object);

// The path by which the system knows the folder `folder`, opened as itself,
// in the usual form ("C:\...", "\\server\share\..."): every path to the
// same folder (a short name, a substituted drive, another drive letter for
// the same place) gives the same text. Empty when it cannot be had.
std::wstring folder_final_path(std::wstring const& folder);

// The object's self-relative security descriptor with the parts `what` asks
// for. Throws the long HRESULT of a failure.
heap_block read_object_security(HANDLE object, SECURITY_INFORMATION what);

}  // namespace kiv
