// Without Windows: the rights seam's answer where a test set one, else the
// mode. A folder that group or others may write lets them rename what is in
// it, unless its sticky bit keeps each name to its owner; a folder of
// another owner than root, or a link, is not kept.
#include "guarded_files/folders_on_way.h"

#include "guarded_files/folder_rights.h"
#include "winsys/file_system.h"

#include <sys/stat.h>

namespace kiv {

std::optional<bool> detail::keeps_names(std::wstring const& path) {
    struct stat status {};
    if (::lstat(native_path(path).c_str(), &status) != 0) return std::nullopt;
    if (std::optional<object_rights> const rights = probed_rights(path))
        return kept_by_administrators(*rights, guarded_rights::names);
    if (S_ISLNK(status.st_mode) || status.st_uid != 0) return false;
    return !(status.st_mode & (S_IWGRP | S_IWOTH)) || (status.st_mode & S_ISVTX);
}

}  // namespace kiv
