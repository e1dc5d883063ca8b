// Without Windows there are no DACLs: the rights come from the rights seam,
// else from the owner and the mode. Renaming or replacing what a folder
// holds takes the right to write it, and a sticky folder lets each user
// rename only what they own.
#include "guarded_files/folders_on_way.h"

#include "guarded_files/folder_rights.h"
#include "winsys/file_system.h"
#include "winsys/trace.h"

#include <sys/stat.h>

#include <cerrno>
#include <cwchar>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

namespace kiv::detail {

std::wstring why_names_not_kept(std::wstring const& path) {
    if (std::optional<object_rights> const probed = probed_rights(path))
        return why_not_kept(*probed, guarded_rights::names);
    struct stat status {};
    if (::lstat(native_path(path).c_str(), &status) != 0)
        return L"it cannot be examined: " +
               failure_text(L"lstat", L"", std::error_code(errno, std::generic_category()));
    if (status.st_uid != 0) return L"its owner is user " + std::to_wstring(status.st_uid);
    bool const others_write = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (others_write && (status.st_mode & S_ISVTX) == 0) {
        wchar_t mode[16] = {};
        std::swprintf(mode, std::size(mode), L"%04o", static_cast<unsigned>(status.st_mode & 07777));
        return std::wstring(L"its mode ") + mode + L" lets others than its owner write it";
    }
    return {};
}

}  // namespace kiv::detail
