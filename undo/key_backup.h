// Backups of registry keys: a key's content kept in a file of the temporary
// folder, beside the backups of files, in the format of winsys/key_tree.h.
#pragma once

#include "winsys/key_tree.h"

#include <string>

namespace kiv {

// Writes `tree` into the file `path` (created or replaced) relative to its
// held folder, and flushes it to the disk. False when it could not be
// written whole; what was written is then removed.
bool write_key_backup(std::wstring const& path, key_tree const& tree);

// The tree kept in the file `path`. Throws std::system_error when the file
// cannot be read, or with std::errc::illegal_byte_sequence when it is
// damaged or cut short.
key_tree read_key_backup(std::wstring const& path);

// Puts the product's Uninstall key back as it was before this installation
// changed it: the content kept in `backup`, or, when `backup` is empty (the
// key is this installation's), no key at all. True when that was done; a
// backup that cannot be read leaves the key as it is. Never throws. Without
// Windows there is no registry, and so nothing to put back.
bool restore_uninstall_key(std::wstring const& backup);

}  // namespace kiv
