#include "guarded_files/folders_on_way.h"

#include "guarded_files/folder_rights.h"
#include "guarded_files/object_handle.h"

#include <windows.h>

namespace kiv {

std::optional<bool> detail::keeps_names(std::wstring const& path) {
    kernel_handle const folder = open_as_itself(path, READ_CONTROL | FILE_READ_ATTRIBUTES,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (!folder) {
        if (is_missing_error(GetLastError())) return std::nullopt;
        return false;  // there, and not to be read: nothing tells that it is kept
    }
    return !is_link(folder.get()) && folder_kept_by_administrators(folder.get(), path, guarded_rights::names);
}

}  // namespace kiv
