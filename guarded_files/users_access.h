// Opening installed files and folders to the local Users group.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kiv {

// One access-allowed entry for Users: its rights and its ACE flags.
struct users_entry {
    std::uint32_t mask = 0;
    std::uint8_t flags = 0;
};

// What a data file of the product gets: Modify without execute, on the file
// itself.
inline constexpr users_entry data_file_entries[] = {{0x13019F, 0}};

// What a shared data folder gets, so that every user of the product can
// change what is stored there but nobody can take the folder itself away:
// on the folder, read, list, traverse, add files and folders, and write its
// attributes, without the rights to delete or rename it, to delete what
// others put in it (delete child), or to change its rights or owner; on
// what is made inside (inherit-only, files and folders), Modify.
inline constexpr users_entry shared_folder_entries[] = {
    {0x1201BF, 0},
    {0x1301BF, 0x01 | 0x02 | 0x08},  // object and container inherit, inherit only
};

#ifdef _WIN32
// Merges access-allowed entries for Users (`entries`, in their order, with
// their flags unchanged) into the DACL of the open file or folder `object`
// (opened with READ_CONTROL and WRITE_DAC, as itself) and writes it back
// through that handle. Every other entry stays, the entries set on the
// object itself before the new ones and the inherited ones after them; any
// earlier Users entry is replaced; the object keeps taking part in automatic
// inheritance or stays protected. A link, or a file with more than one name
// (a hard link), is refused. False when the DACL was not written (the
// object's security is then unchanged); never throws an HRESULT.
bool grant_users_access(void* object, std::span<users_entry const> entries);
#endif

// Grants `entries` to the object at `path` below `base`, in a folder that
// others may write: the folders from below `base` down to its folder are
// held, none of them a link (folder_chain), and the object is opened
// relative to the innermost of them, checked and changed; the grant is
// refused unless the object's final path lies below `base`'s and the
// administrators own the object itself, both read from the handle that the
// grant is written through, never from the path again. An empty `base`
// holds the folders from the path's root.
bool grant_users_access_below(std::wstring const& base, std::wstring const& path,
                              std::span<users_entry const> entries);

}  // namespace kiv
