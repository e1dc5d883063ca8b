// What a path names. (Changes go through the file layer, guarded_files/,
// relative to held folders: never by a path.)
#pragma once

#include <string>
#include <system_error>

namespace kiv {

enum class path_kind { missing, file, folder };

// `missing` when nothing exists at `path` (or a folder on the way is missing);
// `error` is set, and `missing` returned, when the query itself fails.
path_kind path_status(std::wstring const& path, std::error_code& error) noexcept;

}  // namespace kiv
