// Whether a folder that this program did not make is as safe as one it made:
// who, besides the administrators, may change what is in it, rename it or
// rewrite its rights. An elevated program that runs, loads or trusts files in
// such a folder would otherwise act for whoever made the folder beforehand.
// The decisions are plain functions of the owner and the DACL's entries, so
// that they can be checked without Windows; the Windows code reads them from
// the folder's open handle.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kiv {

// Whom an entry names, as far as the decisions go.
enum class trustee {
    administrators,  // Administrators, SYSTEM or the installer service
    owner_rights,    // OWNER RIGHTS: the owner, whom the decisions require to be one of the above
    creator_owner,   // CREATOR OWNER: whoever creates an object inside, and nobody on the folder itself
    other,           // anyone else, or an entry whose SID cannot be read
};

// One entry of a DACL.
struct access_entry {
    std::uint8_t type = 0;   // the ACE header's type
    std::uint8_t flags = 0;  // the ACE header's flags
    std::uint32_t mask = 0;
    kiv::trustee who = kiv::trustee::other;
    std::wstring sid{};  // whom it names, as text ("S-1-5-11"); empty when not read
};

// What the decisions need of a security descriptor.
struct object_rights {
    bool owner_trusted = false;  // the owner is one of trustee::administrators
    // False for a missing or NULL DACL, which lets everybody do everything.
    bool has_dacl = false;
    std::vector<access_entry> entries;
    std::wstring owner{};  // the owner's SID as text; empty when not read
};

// ACE types and flags, as Windows numbers them.
namespace ace {
inline constexpr std::uint8_t allowed = 0x00, denied = 0x01, denied_object = 0x06, denied_callback = 0x0A,
                              denied_callback_object = 0x0C;
inline constexpr std::uint8_t object_inherit = 0x01, container_inherit = 0x02, inherit_only = 0x08;
}  // namespace ace

// What must be kept from everybody but the administrators.
enum class guarded_rights {
    // Writing, adding, deleting and changing the rights or the owner of the
    // folder, and the same of what is made inside it later (the files that
    // this program writes there inherit the folder's inheritable entries):
    // an installation folder, the folder of a log that is trusted.
    contents,
    // What lets someone rename or delete the folder or what is in it, or put
    // something else at one of their names: deleting, deleting children,
    // changing the rights or the owner. For a folder on the way to a name
    // that Windows resolves again later (at the next restart), where adding
    // new names is harmless.
    names,
    // What lets someone hold a kernel object such as a mutex (wait on it,
    // which takes it) or give themselves that right: for a mutex that keeps
    // the elevated programs out while someone holds it.
    taking,
};

// Whether nobody but the administrators holds any of `guarded` on the
// object: its owner is trusted, it has a DACL, and no entry that allows
// (deny entries take nothing away that matters here, and grant nothing)
// gives a guarded right to anyone else. Entries for OWNER RIGHTS follow the
// trusted owner; CREATOR OWNER entries name nobody on the folder and, on
// what is made inside, the one who made it (who must have been allowed to
// add it). An inherit-only entry counts only for `contents`, and only when
// it is passed on to files or folders.
bool kept_by_administrators(object_rights const& rights, guarded_rights guarded);

// The rights masks that count as guarded, the generic ones included.
std::uint32_t guarded_mask(guarded_rights guarded);

// The account name of a SID given as text ("NT AUTHORITY\\Authenticated
// Users"), or empty when it cannot be looked up.
using account_namer = std::wstring (*)(std::wstring const& sid);

// What decided that kept_by_administrators is false, for the administrator
// who reads the log: the owner, a missing DACL, or the first entry that gives
// someone else a guarded right, with the rights it gives ("S-1-5-11
// (NT AUTHORITY\\Authenticated Users) holds DELETE (0x00010000)"). SIDs are
// followed by the account name that `name_of` gives, when it gives one.
// Empty when the object is kept.
std::wstring why_not_kept(object_rights const& rights, guarded_rights guarded, account_namer name_of = nullptr);

// The seam of tests: the rights of the folder at a path, replaceable so that
// a test can give a folder rights that this machine cannot (Wine keeps no
// DACLs on files); nullptr restores the file system's own. Returns the
// previous one. A prober that returns none falls back to the file system.
using rights_prober = std::optional<object_rights> (*)(std::wstring const& path);
rights_prober replace_rights_prober(rights_prober prober) noexcept;
std::optional<object_rights> probed_rights(std::wstring const& path);

#ifdef _WIN32
// The owner and DACL of the open object, read from its handle (READ_CONTROL
// access); none when they cannot be read.
std::optional<object_rights> read_object_rights(void* object);

// Whether the open folder `folder`, found at `path`, keeps `guarded` from
// everybody but the administrators (kept_by_administrators): the test seam's
// answer for `path` when it has one, else the rights read from the handle.
// False when they cannot be read.
bool folder_kept_by_administrators(void* folder, std::wstring const& path, guarded_rights guarded);

// The same for the folder at `path`, opened as itself (never through a link
// at its end); false when it cannot be opened.
bool folder_kept_by_administrators(std::wstring const& path, guarded_rights guarded);

// Why folder_kept_by_administrators(path, guarded) is false, in words, with
// the accounts' names that Windows knows (why_not_kept); empty when it is true.
std::wstring why_folder_not_kept(std::wstring const& path, guarded_rights guarded);

// The account name that Windows gives the SID in text form; empty when it
// has none.
std::wstring account_name(std::wstring const& sid);
#endif

}  // namespace kiv
