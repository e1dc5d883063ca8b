/*
 * Collects all the bytes from `content` in memory before the replacement starts, so a
 * std::exception thrown there leaves the old file untouched.
 */
#include "records/replaced_file.h"

#include "guarded_files/guarded_moves.h"

#include <exception>
#include <system_error>

namespace kiv {

bool replace_file_with(std::wstring const& base, std::wstring const& path, std::uint32_t attributes,
                       std::function<std::string()> const& content) {
    std::string bytes;
    try {
        bytes = content();
    } catch (std::exception const&) {
        return false;
    }
    std::error_code ec;
    // The reason in `ec` goes no further.
    return replace_below(base, path, bytes, attributes, ec);
}

}  // namespace kiv
