// Without Windows the same operations relative to held descriptors: every
// folder of a chain is opened with O_NOFOLLOW relative to the one above it,
// and what is made, written, renamed or deleted is acted on relative to the
// descriptor of its folder (mkdirat, openat, renameat, unlinkat), so that a
// folder renamed meanwhile and a symbolic link put in its place (the stand-in
// for a reparse point) are never followed. There are no owners to trust:
// the owner probe reads the file's uid.
#include "guarded_files/link_guard.h"

#include "guarded_files/held_folders.h"
#include "winsys/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kiv {

namespace fs = std::filesystem;

namespace {

constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

[[noreturn]] void throw_errno(char const* what, std::wstring const& path, int code) {
    throw fs::filesystem_error(what, native_path(path), std::error_code(code, std::generic_category()));
}

std::string native_name(std::wstring const& name) { return native_path(name).native(); }

// Whether `name` in the open folder is a symbolic link.
bool is_link_in(int folder, std::string const& name) {
    struct stat status {};
    return ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
}

// Deletes what the open folder holds, relative to it: a link as a link, a
// folder with what it holds. False when something stays.
bool empty_folder(int folder) {
    int const listed = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR* const entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!entries) {
        if (listed >= 0) ::close(listed);
        return false;
    }
    bool complete = true;
    while (dirent const* entry = ::readdir(entries)) {
        std::string const name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat status {};
        if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            complete = complete && errno == ENOENT;
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            detail::held_handle const inner(::openat(folder, name.c_str(), folder_flags | O_NOFOLLOW));
            if (!inner || !empty_folder(inner.get())) complete = false;
        }
        if (::unlinkat(folder, name.c_str(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0) != 0) complete = false;
    }
    ::closedir(entries);
    return complete;
}

folder_chain chain_to_folder_of(std::wstring const& base, std::wstring const& whole, std::wstring const& parent) {
    return folder_chain(is_inside(whole, base) ? std::wstring() : base, parent);
}

}  // namespace

void detail::descriptor_traits::free(int descriptor) noexcept {
    ::close(descriptor);
}

namespace detail {

held_handle open_base_folder(std::wstring const& path) {
    held_handle folder(::open(native_path(path).c_str(), folder_flags));
    if (!folder) {
        if (errno == ENOENT) return {};
        throw_errno("cannot hold folder", path, errno);
    }
    return folder;
}

held_handle open_folder_in(held_handle const& folder, std::wstring const& name, std::wstring const& path) {
    std::string const native = native_name(name);
    held_handle inner(::openat(folder.get(), native.c_str(), folder_flags | O_NOFOLLOW));
    if (!inner) {
        int const code = errno;
        if (code == ENOENT) return {};
        if ((code == ELOOP || code == ENOTDIR) && is_link_in(folder.get(), native))
            throw_link_refused("link on the way", path);
        throw_errno("cannot hold folder", path, code);
    }
    return inner;
}

held_handle create_folder_in(held_handle const& folder, std::wstring const& name, std::wstring const& path,
                             bool protect) {
    if (::mkdirat(folder.get(), native_name(name).c_str(), protect ? 0755 : 0777) != 0) {
        if (errno == EEXIST) return {};
        throw_errno("cannot create folder", path, errno);
    }
    // POSIX makes no folder and its descriptor in one call: the new folder
    // is opened as itself, relative to the same held folder, right after.
    held_handle made = open_folder_in(folder, name, path);
    if (!made) throw_errno("cannot create folder", path, ENOENT);
    if (protect && ::fchmod(made.get(), 0755) != 0) throw_errno("cannot create folder", path, errno);
    return made;
}

held_handle duplicate_folder(held_handle const& folder, std::wstring const& path) {
    held_handle copy(::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0));
    if (!copy) throw_errno("cannot hold folder", path, errno);
    return copy;
}

}  // namespace detail

bool remove_below(std::wstring const& base, std::wstring const& path) {
    std::wstring const whole = normal_absolute_path(path);
    auto const [parent, name] = parent_and_name(whole);
    if (name.empty() || !is_inside(base, whole)) throw_link_refused("outside its folder", path);
    folder_chain const chain = chain_to_folder_of(base, whole, parent);
    int const folder = chain.held_folder(parent);
    if (folder < 0) return false;  // a folder on the way is missing: so is the object
    std::string const native = native_name(name);
    struct stat status {};
    if (::fstatat(folder, native.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return false;
        throw_errno("cannot open for deletion", whole, errno);
    }
    if (::unlinkat(folder, native.c_str(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0) != 0) {
        if (errno == ENOENT) return false;
        throw_errno("cannot delete", whole, errno);
    }
    return true;
}

bool remove_tree_below(std::wstring const& base, std::wstring const& folder) noexcept {
    try {
        std::wstring const whole = normal_absolute_path(folder);
        auto const [parent, name] = parent_and_name(whole);
        if (name.empty() || !is_inside(base, whole)) return false;
        folder_chain const chain = chain_to_folder_of(base, whole, parent);
        int const above = chain.held_folder(parent);
        if (above < 0) return true;  // nothing there
        std::string const native = native_name(name);
        struct stat status {};
        if (::fstatat(above, native.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
        if (!S_ISDIR(status.st_mode)) return ::unlinkat(above, native.c_str(), 0) == 0;  // a link goes as a link
        detail::held_handle const tree(::openat(above, native.c_str(), folder_flags | O_NOFOLLOW));
        bool const emptied = tree && empty_folder(tree.get());
        return ::unlinkat(above, native.c_str(), AT_REMOVEDIR) == 0 && emptied;
    } catch (std::exception const&) {
        return false;
    }
}

// Read-only is a file without write permission: every write bit goes, and
// the owner's comes back.
bool set_read_only_in(folder_chain const& folders, std::wstring const& name, bool read_only) noexcept {
    int const folder = folders.complete() ? folders.held_folder(folders.folder()) : -1;
    if (folder < 0) return false;
    detail::held_handle const file(::openat(folder, native_name(name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    mode_t const mode = read_only ? status.st_mode & ~mode_t{S_IWUSR | S_IWGRP | S_IWOTH} : status.st_mode | S_IWUSR;
    return ::fchmod(file.get(), mode & 07777) == 0;
}

namespace detail {

path_probe probe_file_system(std::wstring const& path) {
    struct stat status {};
    if (lstat(native_path(path).c_str(), &status) != 0) return {};
    return {true, S_ISLNK(status.st_mode)};
}

std::optional<bool> owner_from_file_system(std::wstring const& path) {
    struct stat status {};
    if (lstat(native_path(path).c_str(), &status) != 0) return std::nullopt;
    return status.st_uid == 0;
}

}  // namespace detail

}  // namespace kiv
