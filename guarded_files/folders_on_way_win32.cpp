#include "guarded_files/folders_on_way.h"

#include "guarded_files/folder_rights.h"

#include <optional>

namespace kiv::detail {

std::wstring why_names_not_kept(std::wstring const& path) {
    // The seam first: a test may name folders that this machine does not have.
    if (std::optional<object_rights> const probed = probed_rights(path))
        return why_not_kept(*probed, guarded_rights::names, &account_name);
    // Read from the folder opened as itself; one that cannot be opened, or
    // whose rights cannot be read, is not known to be kept.
    return why_folder_not_kept(path, guarded_rights::names);
}

}  // namespace kiv::detail
