// Without Windows there are no DACLs: the rights come from the rights seam,
// else from the owner and the mode. Renaming or replacing what a folder
// holds takes the right to write it, and a sticky folder lets each user
// rename only what they own.
#include "guarded_files/folders_on_way.h"

#include "guarded_files/folder_rights.h"
#include "winsys/file_system.h"

#include <sys/stat.h>

#include <optional>

namespace kiv::detail {

bool folder_keeps_names(std::wstring const& path) {
    if (std::optional<object_rights> const probed = probed_rights(path))
        return kept_by_administrators(*probed, guarded_rights::names);
    struct stat status {};
    if (::lstat(native_path(path).c_str(), &status) != 0) return false;
    bool const others_write = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return status.st_uid == 0 && (!others_write || (status.st_mode & S_ISVTX) != 0);
}

}  // namespace kiv::detail
