/*
 * Classifies a path with stat, which follows symbolic links, so a link counts as what it points to
 * and a dangling one as missing.
 */
#include "winsys/file_status.h"

#include "winsys/file_system.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <vector>

namespace kiv {

namespace {

std::string native(std::wstring const& path) { return native_path(path).native(); }

}  // namespace

path_kind path_status(std::wstring const& path, std::error_code& error) noexcept {
    error.clear();
    struct stat info {};
    if (::stat(native(path).c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? path_kind::folder : path_kind::file;
    // A missing name, or a file where a folder was expected on the way, is an ordinary answer;
    // other failures, such as a denied search, set `error` as well.
    if (errno != ENOENT && errno != ENOTDIR) error.assign(errno, std::generic_category());
    return path_kind::missing;
}

}  // namespace kiv
