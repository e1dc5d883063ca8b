#include "winsys/work_parent.h"

#include "winsys/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv {

// Without Windows there is no Windows folder: the temporary folder stands
// for it, so that tests can point it at a folder of their own.
std::wstring system_windows_folder(std::error_code& ec) { return temp_folder(ec); }

namespace detail {

// Opened as itself (a symbolic link is not followed) and checked on that
// descriptor. There are no owners or DACLs to read here: those come from
// the replaceable probes alone.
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
    return {true, S_ISDIR(status.st_mode), S_ISLNK(status.st_mode), true, false};
}

// Others may change what group or world may write.
std::optional<bool> rights_from_file_system(std::wstring const& path) {
    struct stat status {};
    if (::lstat(native_path(path).c_str(), &status) != 0) return std::nullopt;
    return (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace detail

}  // namespace kiv
