// Opening installed files and folders to the local Users group.
#pragma once

#include <cstdint>
#include <string>

namespace kiv {

// Merges one access-allowed entry for Users with `access_mask` and
// `ace_flags` (unchanged) into the DACL of the existing file or folder at
// `path` and writes it back. Every other entry stays, the entries set on the
// object itself before the new one and the inherited ones after it; any
// earlier Users entry is replaced; the object keeps taking part in automatic
// inheritance or stays protected. The object is opened as itself: a link,
// or a file with more than one name (a hard link), is refused. False when
// the DACL was not written (the object's security is then unchanged); never
// throws an HRESULT.
bool grant_users_access(std::wstring const& path, std::uint32_t access_mask, std::uint8_t ace_flags);

// The same for `path` below `base` in a folder that others may write: the
// folders from below `base` down to its folder are held, none of them a link
// (folder_chain), while the object is opened, checked and changed; the
// grant is refused unless the object's final path lies below `base`'s and
// the administrators own the object itself, both read from the handle that
// the grant is written through, never from the path again. An empty `base`
// holds the folders from the path's root.
bool grant_users_access_below(std::wstring const& base, std::wstring const& path, std::uint32_t access_mask,
                              std::uint8_t ace_flags);

}  // namespace kiv
