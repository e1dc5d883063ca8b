// Whether someone other than the administrators could, after an
// installation, rename or replace a folder on the way to the installation
// folder, and so put a tree of their own, with a program of their own, where
// the Uninstall entry and the shortcuts lead administrators. While the run
// lasts the folders on the way are held; what this answers is the risk that
// stays after it, which the person installing is told of before Install and
// which an unattended run refuses unless asked not to.
//
// What makes a folder F, a name in its parent P, renamable or replaceable by
// someone:
// - DELETE on F, or FILE_DELETE_CHILD on P: Windows lets a rename or a
//   deletion of F through when either allows it, whatever F's own DACL says
//   (a deny entry on F does not stop FILE_DELETE_CHILD on P);
// - WRITE_DAC or WRITE_OWNER on F or on P, GENERIC_ALL, or owning either
//   (an owner may always rewrite the DACL): each lets its holder give
//   themselves one of the rights above;
// - no DACL at all (a FAT volume): everybody may do everything;
// - F, or a folder above it, being a link (a junction, a mount point, a
//   symbolic link): the name leads wherever whoever may change the link's
//   target points it.
// The rights are those of guarded_rights::names (folder_rights.h): a folder
// counts as kept when it keeps them from everybody but the administrators,
// which also covers FILE_DELETE_CHILD for the folders below it. Putting
// another folder in F's place also takes adding a folder to P, which is not
// asked: whoever can take the name away can at least break what the
// Uninstall entry names, and usually can add where they rename.
// Folders that the run will create do not count: it makes them with a DACL
// of its own that gives nobody else these rights; their parent, the deepest
// folder that exists, does count.
#pragma once

#include <string>
#include <vector>

namespace kiv {

// One existing folder on the way to an installation folder.
struct folder_on_way {
    std::wstring path;
    bool link = false;  // a reparse point (without Windows: a symbolic link)
    bool kept = false;  // keeps guarded_rights::names from everybody but the administrators
    std::wstring why_not_kept{};  // when not kept: the owner or the right that decided it, for the log
};

// A folder that others could rename or replace, and why, in words for the
// log: the owner or the right that decided it, or that it is a link.
struct changeable_folder {
    std::wstring path;
    std::wstring reason;
};

// The decision over `way`: the root of the path (a drive's root or a share's
// root, which nobody can rename), then each existing folder below it down to
// the deepest one. The first folder that someone other than the
// administrators could rename or replace: a link, a folder not kept, or the
// first folder below a root not kept; the root itself when nothing exists
// below a root that is not kept (what the run creates there could be
// renamed). Empty when there is none, or when `way` is empty.
std::wstring first_changeable_folder(std::vector<folder_on_way> const& way);
// The same folder with its reason; an empty path when there is none.
changeable_folder find_changeable_folder(std::vector<folder_on_way> const& way);

// The way to the absolute `installation_folder` as the file system, or the
// seams of link_guard.h and folder_rights.h, answer: its root when that
// exists, then the folders below it that exist, in order, each opened as
// itself. Empty for a relative path, one that climbs above its root, or a
// root that does not exist.
std::vector<folder_on_way> way_to_folder(std::wstring const& installation_folder);

// first_changeable_folder(way_to_folder(installation_folder)).
std::wstring changeable_folder_on_way(std::wstring const& installation_folder);
// find_changeable_folder(way_to_folder(installation_folder)).
changeable_folder find_changeable_folder_on_way(std::wstring const& installation_folder);

namespace detail {
// Why the existing folder at `path` does not keep guarded_rights::names from
// everybody but the administrators; empty when it does: the rights seam's
// answer when it has one, else the file system's (folders_on_way_win32.cpp,
// folders_on_way_posix.cpp).
std::wstring why_names_not_kept(std::wstring const& path);
}  // namespace detail

}  // namespace kiv
