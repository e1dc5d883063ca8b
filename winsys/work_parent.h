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

#include <cstdint>
#include <optional>
#include <span>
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
    std::optional<bool> changeable_by_others;     // someone else may write, delete or change its rights
};

// Whether the system's temporary folder can be the parent: a folder, not a
// link (only administrators can make either in the Windows folder).
bool usable_system_temp(parent_probe const& probe);

// Whether an existing folder of the program's own can be the parent: a
// folder, not a link, owned by the administrators, that nobody else may
// change. Anything not known counts against it.
bool trusted_own_folder(parent_probe const& probe);

// One entry of a DACL, as far as the rights check needs it.
struct access_entry {
    enum class kind : std::uint8_t { allowed, denied, other };
    kind type = kind::allowed;
    bool trusted = false;  // for Administrators, SYSTEM or the installer service
    std::uint32_t mask = 0;
};

// The rights that change a folder or what is in it: writing data or
// attributes, adding files or folders, deleting, changing the rights or the
// owner (also through the generic and maximum-allowed bits).
inline constexpr std::uint32_t changing_rights = 0x00000002u     // FILE_WRITE_DATA, FILE_ADD_FILE
                                                 | 0x00000004u   // FILE_APPEND_DATA, FILE_ADD_SUBDIRECTORY
                                                 | 0x00000010u   // FILE_WRITE_EA
                                                 | 0x00000040u   // FILE_DELETE_CHILD
                                                 | 0x00000100u   // FILE_WRITE_ATTRIBUTES
                                                 | 0x00010000u   // DELETE
                                                 | 0x00040000u   // WRITE_DAC
                                                 | 0x00080000u   // WRITE_OWNER
                                                 | 0x01000000u   // ACCESS_SYSTEM_SECURITY
                                                 | 0x02000000u   // MAXIMUM_ALLOWED
                                                 | 0x10000000u   // GENERIC_ALL
                                                 | 0x40000000u;  // GENERIC_WRITE

// Whether a DACL lets anyone but the trusted accounts change the object.
// No DACL at all allows everything to everyone. An entry of a kind that is
// not a plain allow or deny cannot be judged and counts as allowing; an
// entry inherited by what is created inside counts as well.
bool dacl_lets_others_change(bool has_dacl, std::span<access_entry const> entries);

// The rights probe, replaceable so that tests can answer what Wine cannot
// (it keeps no DACLs on files); nullptr restores the file system's own.
// Returns the previous one.
using rights_prober = std::optional<bool> (*)(std::wstring const& path);
rights_prober replace_rights_prober(rights_prober prober) noexcept;
std::optional<bool> changeable_by_others(std::wstring const& path);

// The folder of the system: the Windows folder (GetSystemWindowsDirectoryW,
// never an environment variable). Without Windows, the temporary folder
// stands for it. Empty, with `ec` set, when it cannot be had.
std::wstring system_windows_folder(std::error_code& ec);

// The parent for this run: "<Windows>\SystemTemp" when it is usable, else
// "<Windows>\<own_name>", created when missing and taken, when it exists,
// only as trusted_own_folder says. Empty, with `ec` set, when there is none.
std::wstring work_parent_folder(std::wstring_view own_name, std::error_code& ec);

namespace detail {
// What the file system says of the object at `path`, opened as itself and
// checked on that handle (work_parent_win32.cpp, work_parent_posix.cpp).
parent_probe probe_parent(std::wstring const& path);
std::optional<bool> rights_from_file_system(std::wstring const& path);
}  // namespace detail

}  // namespace kiv
