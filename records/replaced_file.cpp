#include "records/replaced_file.h"

#include "records/backup.h"
#include "winsys/file_system.h"

#include <exception>
#include <filesystem>

namespace kiv {

bool replace_file_with(std::wstring const& path, std::uint32_t attributes,
                       std::function<void(std::wstring const& fresh)> const& write_whole) {
    std::wstring const fresh = make_name_beside(path);
    std::error_code ec;
    if (!create_new_file(fresh, ec)) return false;
    bool replaced = false;
    try {
        write_whole(fresh);
        if (flush_file(fresh, ec)) {
            // An earlier file is read-only, which would refuse the replacement.
            std::error_code status_error;
            bool const earlier = std::filesystem::exists(native_path(path), status_error);
            if (earlier) set_file_attributes(path, attribute_normal);
            replaced = replace_in_one_step(fresh, path, ec);
            set_file_attributes(path, attributes);  // the new file, or the old one again
        }
    } catch (std::exception const&) {
    }
    if (!replaced) {
        std::error_code ignored;
        std::filesystem::remove(native_path(fresh), ignored);
    }
    return replaced;
}

}  // namespace kiv
