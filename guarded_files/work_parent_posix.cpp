#include "guarded_files/work_parent.h"

#include "winsys/file_system.h"
#include "guarded_files/folder_rights.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv {

namespace detail {

// Opened as itself (a symbolic link is not followed) and checked on that
// descriptor. There are no owners or DACLs to read here: the owner comes
// from the owner probe alone, the rights from the rights seam or, without
// one, from the mode (group or world may write).
parent_probe probe_parent(std::wstring const& path) {
    int const fd = ::open(native_path(path).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        struct stat status {};
        if (::lstat(native_path(path).c_str(), &status) != 0) return {};
        return {true, false, false, std::nullopt, std::nullopt};
    }
    struct stat status {};
    bool const known = ::fstat(fd, &status) == 0;
    ::close(fd);
    if (!known) return {true, false, false, std::nullopt, std::nullopt};
    std::optional<object_rights> const rights = probed_rights(path);
    bool const changeable = rights ? !kept_by_administrators(*rights, guarded_rights::contents)
                                   : (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return {true, S_ISDIR(status.st_mode), S_ISLNK(status.st_mode), true, changeable};
}

}  // namespace detail

}  // namespace kiv
