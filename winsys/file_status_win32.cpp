/*
 * Classifies a path by its Windows attributes, which for a symbolic link are those of the link
 * itself and not of its target.
 */
#include "winsys/file_status.h"

#include <windows.h>

#include <filesystem>
#include <vector>

namespace kiv {

path_kind path_status(std::wstring const& path, std::error_code& error) noexcept {
    error.clear();
    DWORD const attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? path_kind::folder : path_kind::file;
    DWORD const code = GetLastError();
    // A malformed name or an unreachable server also counts as plainly missing. Other codes, such
    // as access denied, leave open whether something is there, so they are reported.
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND &&
        code != ERROR_INVALID_NAME && code != ERROR_BAD_NETPATH)
        error.assign(static_cast<int>(code), std::system_category());
    return path_kind::missing;
}

}  // namespace kiv
