// The parent of the folders an elevated run works in (the extracted setup
// engine, the backups, the uninstaller's clean-up copy). It must be one that
// only administrators and SYSTEM may write or rename in: the installing
// user's temporary folder is not, since that user's programs, unelevated,
// may write there and rename what is in it.
//
// The system's own temporary folder, "<Windows>\SystemTemp", is such a
// folder where Windows has it. Elsewhere the program keeps a folder of its
// own in the Windows folder, where only administrators may create one: made
// with the protected DACL (protected_folder.h) by the call that creates it,
// or, when it exists, taken only when the administrators own it and its
// DACL lets nobody else change it. Nothing else is ever taken instead.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace kiv {

inline constexpr std::wstring_view system_temp_name = L"SystemTemp";

// What is known of an existing object opened as itself.
struct parent_probe {
    bool exists = false;
    bool folder = false;                          // a folder, not a file
    bool link = false;                            // a reparse point (without Windows: a symbolic link)
    std::optional<bool> owned_by_administrators;  // Administrators, SYSTEM or the installer service
    std::optional<bool> changeable_by_others;     // not kept by the administrators (folder_rights.h, contents)
};

// Whether the system's temporary folder can be the parent: a folder, not a
// link (only administrators can make either in the Windows folder).
bool usable_system_temp(parent_probe const& probe);

// Whether an existing folder of the program's own can be the parent: a
// folder, not a link, owned by the administrators, that nobody else may
// change. Anything not known counts against it.
bool trusted_own_folder(parent_probe const& probe);

// The folder of the system: the Windows folder (GetSystemWindowsDirectoryW,
// never an environment variable); the tests' build without Windows gives a
// folder of their own. Empty, with `ec` set, when it cannot be had.
std::wstring system_windows_folder(std::error_code& ec);

// The parent for this run: "<Windows>\SystemTemp" when it is usable, else
// "<Windows>\<own_name>", created when missing and taken, when it exists,
// only as trusted_own_folder says. Empty, with `ec` set, when there is none.
std::wstring work_parent_folder(std::wstring_view own_name, std::error_code& ec);

namespace detail {
// What the file system says of the object at `path`, opened as itself and
// checked on that handle (work_parent_win32.cpp, work_parent_posix.cpp); its
// rights through the rights seam of folder_rights.h where a test set one.
parent_probe probe_parent(std::wstring const& path);
}  // namespace detail

}  // namespace kiv
