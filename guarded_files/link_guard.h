// File operations of an elevated program in folders that other users, or the
// installing user's own programs without elevation, may change: the shared
// data folders, the public desktop, the temporary folder, a folder typed
// outside Program Files. Such a person can put a link (a junction, a symbolic
// link, a mount point) where the program expects a folder, and steer a write,
// a grant of rights or a deletion anywhere. Every such operation names the
// base folder it works below (a folder of the system, or one that only
// administrators can change); nothing below the base may be a link, and the
// folders on the way are held open, so that none can be swapped for a link
// while the operation runs.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace kiv {

// ERROR_REPARSE_POINT_ENCOUNTERED: what a refused operation reports.
inline constexpr int error_link_refused = 4395;
std::error_code link_refused_error();
// What an operation reports when a folder on the way to its target is
// missing (ERROR_PATH_NOT_FOUND; without Windows, ENOENT).
std::error_code path_missing_error();

// Whether `path` is `root` itself or lies below it. Both must be absolute;
// "." and ".." are resolved first (a ".." above the root of the path fails),
// "\" and "/" are equal separators, and names are compared ignoring case.
bool is_inside(std::wstring_view root, std::wstring_view path);

// The absolute form of `path` with "." and ".." resolved and one backslash
// between names; empty for a relative path or one that climbs above its root.
std::wstring normal_absolute_path(std::wstring_view path);

// The folder that holds `path` (an absolute path), in normal form, and the
// name of `path` in it; both empty for a root or a path that is not
// absolute.
std::pair<std::wstring, std::wstring> parent_and_name(std::wstring_view path);

// Whether the absolute, normal `path` names something that an operation
// below `base` may act on: it has a name in a folder, and lies below `base`
// without being `base` itself or above it (any such path when `base` is
// empty, the root of the path).
bool names_below(std::wstring const& base, std::wstring const& path);

// What the guard asks of the file system about one path, without following
// a link at its end.
struct path_probe {
    bool exists = false;
    bool link = false;  // a reparse point (without Windows: a symbolic link)
};

// The probes, replaceable so that tests can answer what this machine cannot
// make (Wine makes no reparse point and keeps no owners); nullptr restores the
// file system's own. Each returns the previous one.
using link_prober = path_probe (*)(std::wstring const& path);
link_prober replace_link_prober(link_prober prober) noexcept;
path_probe probe_path(std::wstring const& path);

// Whether an existing file or folder belongs to the administrators: its
// owner is the Administrators group, SYSTEM or the installer service. None
// when that cannot be told.
using owner_prober = std::optional<bool> (*)(std::wstring const& path);
owner_prober replace_owner_prober(owner_prober prober) noexcept;
std::optional<bool> owned_by_administrators(std::wstring const& path);

// The existing paths from the element below `base` down to `path`, in that
// order, that the guard checks. A `path` outside `base` (or a base that is
// not absolute) is checked from the first element below its root.
std::vector<std::wstring> guarded_elements(std::wstring const& base, std::wstring const& path);

// The first of guarded_elements(base, path) that is a link; empty when
// none. Every reparse point below the base counts, whoever owns it: a user
// may turn an empty folder that they can write to into a mount point, and
// the folder keeps its owner, so the owner does not tell who made the link.
std::wstring first_link_on_way(std::wstring const& base, std::wstring const& path);

// Holds `base` and the folders below it down to `folder` open, none of them
// below the base a link, without sharing deletion: while it lives, none of
// them can be renamed, deleted or replaced. The base is opened as the system
// resolves its path (a base is trusted as it is: a shell folder, a drive's
// root, a folder that only administrators can change); every folder below it
// is opened as itself, relative to the handle of the one above, so that no
// name above is resolved again. Where a folder on the way is missing the
// chain stops short: nothing below it is held, and nothing there is ever
// reached by its path instead; the missing folders are made relative to the
// innermost held one (make_next). Throws std::filesystem::filesystem_error
// with link_refused_error() when one is a link or `folder` lies outside
// `base`, or the error of a folder that cannot be opened (a file on the way
// is no folder). An empty `base` stands for the root of `folder`; a base
// that is missing is made like the folders below it, from the nearest
// folder above it that exists.
class folder_chain {
public:
    folder_chain(std::wstring const& base, std::wstring const& folder);
    // The same from the folder that `above` holds at its end (it must be
    // complete), by a second handle of that folder: not even the base's
    // name is resolved again.
    folder_chain(folder_chain const& above, std::wstring const& folder);
    ~folder_chain();
    folder_chain(folder_chain&&) noexcept;
    folder_chain& operator=(folder_chain&&) noexcept;

    // The folder the chain leads to, and its base, in their normal form.
    std::wstring const& folder() const noexcept;
    std::wstring const& base() const noexcept;
    // Whether the chain holds its whole way, `folder` included.
    bool complete() const noexcept;
    // The first folder on the way that is not held (the one to make next);
    // empty when the chain is complete.
    std::wstring next_missing() const;
    // Makes next_missing() relative to the handle of the innermost held
    // folder, by the call that returns its handle, and holds it by that
    // handle: the folder held is the one made, never one that someone put at
    // its name a moment later. `protect`: with the protected DACL
    // (protected_folder.h); else with the rights its parent passes on. True
    // when it was made; false when something of that name was there already
    // (made by someone else meanwhile), which is then held as the chain holds
    // what exists (refused when it is a link or no folder). Throws
    // std::filesystem::filesystem_error when it cannot be made, or when
    // nothing is held to make it in (the base is missing).
    bool make_next(bool protect);
    // Lets go of every folder: for the removal of one of them.
    void release() noexcept;

#ifdef _WIN32
    // The handle by which the chain holds `folder` (one of its folders, the
    // base included); null when it holds no such folder.
    void* held_folder(std::wstring const& folder) const;
#else
    // The descriptor by which the chain holds `folder`; -1 when none.
    int held_folder(std::wstring const& folder) const;
#endif

    struct held;

private:
    std::unique_ptr<held> held_;
};

// Sets or clears the read-only attribute of the file `path` below `base`
// (empty: the root of the path), on the file opened as itself relative to
// its held folder (never through a link, never by its path). False when nothing is there or it cannot be
// changed; never throws.
bool set_read_only_below(std::wstring const& base, std::wstring const& path, bool read_only) noexcept;
// The same in the folder that `folders` holds as its end.
bool set_read_only_in(folder_chain const& folders, std::wstring const& name, bool read_only) noexcept;

#ifdef _WIN32
// Whether the open object belongs to the administrators (the owner rule of
// owned_by_administrators, read from the handle: READ_CONTROL access). None
// when that cannot be told.
std::optional<bool> object_owned_by_administrators(void* object);

// Whether the open object lies in `base` or below it, by the final paths of
// both (for an object whose folders from the base are held).
bool object_lies_below(std::wstring const& base, void* object);

// Whether the file system keeps owners and rights on files. Wine keeps
// neither: every object reports the user who asks as its owner, with full
// control, and no right that an owner or an entry could change is enforced;
// the owner and rights checks then have nothing to tell apart.
bool file_system_keeps_security();
#endif

namespace detail {
// The file system's own answers (link_guard_win32.cpp, link_guard_posix.cpp).
path_probe probe_file_system(std::wstring const& path);
std::optional<bool> owner_from_file_system(std::wstring const& path);
}  // namespace detail

// Throws the filesystem_error of a refused operation on `path`.
[[noreturn]] void throw_link_refused(char const* what, std::wstring const& path);

// Deletes the file or empty folder `path` below `base` without following a
// link: the folders on the way are held, the object is opened as itself
// relative to its folder's handle (a link at the end is deleted as a link,
// never its target; a read-only file is refused, as Windows refuses it) and
// deleted by that handle once its final path is known to lie below `base`.
// `path` may be the base itself, whose folders are then held from the root
// of its path. False when nothing is there (a folder on the way missing
// included); throws std::filesystem::filesystem_error when it cannot be
// deleted or lies on a link.
bool remove_below(std::wstring const& base, std::wstring const& path);

// Deletes the folder `folder` below `base` with everything in it, without
// following a link inside it (a link is deleted as a link): the folders
// from the base are held, and what is inside is listed, opened and deleted
// relative to the handle of its folder, never by a path (read-only
// attributes cleared on the handles). For folders of the program's own that
// only administrators can change. Returns false when
// something could not be deleted; never throws.
bool remove_tree_below(std::wstring const& base, std::wstring const& folder) noexcept;

}  // namespace kiv
