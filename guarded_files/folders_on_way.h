// Whether someone other than the administrators can rename or replace a
// folder on the way to a folder that an elevated run will use (the
// installation folder): a folder on the way renamed away and replaced by
// another, with other files, would change what the run writes into, trusts
// or starts. The run itself holds the folders while it works; this tells
// beforehand, so that the person can choose another folder.
#pragma once

#include <optional>
#include <string>

namespace kiv {

// The first existing folder on the way from the root of `folder` down to
// `folder` (both included) that someone other than the administrators may
// rename, delete or replace, or whose contents they may (a folder whose
// DACL does not keep folder_rights.h's guarded_rights::names from them, or
// a link, which counts the same); empty when there is none, or when
// `folder` is not an absolute path. Folders that do not exist yet are not
// looked at: the run makes them with the protected rights.
std::wstring folder_others_can_rename(std::wstring const& folder);

namespace detail {
// Whether the folder at `path` keeps guarded_rights::names from everybody
// but the administrators (through the rights seam of folder_rights.h where a
// test set one); none when nothing is there (folders_on_way_win32.cpp,
// folders_on_way_posix.cpp).
std::optional<bool> keeps_names(std::wstring const& path);
}  // namespace detail

}  // namespace kiv
