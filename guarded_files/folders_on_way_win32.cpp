#include "guarded_files/folders_on_way.h"

#include "guarded_files/folder_rights.h"

#include <optional>

namespace kiv::detail {

bool folder_keeps_names(std::wstring const& path) {
    // The seam first: a test may name folders that this machine does not have.
    if (std::optional<object_rights> const probed = probed_rights(path))
        return kept_by_administrators(*probed, guarded_rights::names);
    // Read from the folder opened as itself; one that cannot be opened, or
    // whose rights cannot be read, is not known to be kept.
    return folder_kept_by_administrators(path, guarded_rights::names);
}

}  // namespace kiv::detail
