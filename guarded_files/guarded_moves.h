// Setting a file aside before an installation replaces it, and putting it
// back when the installation is undone, where someone else may change the
// folders on the way (a shared data folder, a typed folder on a drive that
// every user may write). The backups lie in the run's working folder, which
// only administrators can change; the file's own side is acted on as the
// link guard acts: from a trusted base down, the folders held, the file
// opened as itself and moved by its handle.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace kiv {

// Sets the file `path` below `base` aside as `backup` (a name not yet taken
// in a folder that only administrators can change): by a rename of the
// opened file, or, with `copy` or across volumes, by a copy of the content,
// attributes and times read from it (the original deleted by its handle
// unless `copy`). The folders from the base are held, and the file is
// refused when it is a link, has a second name (a hard link) or lies outside
// the base. False when nothing is at `path`; throws
// std::filesystem::filesystem_error (link_refused_error() for a refused one)
// when it cannot be set aside, and `path` is then as it was.
bool set_aside_below(std::wstring const& base, std::wstring const& path, std::wstring const& backup, bool copy);

// Puts the file `backup` back as `path` below `base`, where nothing may be:
// the folders from the base to the file's folder are held, none a link, and
// the backup is renamed by its handle into the held folder (across volumes,
// copied into a file created there, relative to the folder's handle, and
// then deleted).
// Throws std::filesystem::filesystem_error.
void put_back_below(std::wstring const& backup, std::wstring const& base, std::wstring const& path);

// Puts `content` in the place of the file `path` below `base` (empty: the
// root of the path) in one step, for a file that holds something worth
// keeping (the uninstall log): the content goes into a fresh file beside
// it, made relative to the handle of the held folder (never over anything
// there), reaches the disk, and is renamed by its handle over the earlier
// file (replacing it, the folder's handle as the rename's root), so that
// `path` is either the earlier file or the new one, never a part of either;
// the new file then gets `attributes` (Windows' bits, file_system.h: without
// Windows only read-only counts) on its handle, and its rename is flushed
// too. An earlier file that is read-only loses that attribute on its handle
// first and gets it back when the replacement fails. False, with `ec` set,
// when any step failed: `path` is then as it was, and the fresh file gone.
bool replace_below(std::wstring const& base, std::wstring const& path, std::string_view content,
                   std::uint32_t attributes, std::error_code& ec);

}  // namespace kiv
