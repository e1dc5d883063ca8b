// What a path names, and the two changes the payload reader makes before it
// writes a file: a read-only file made writable, missing folders created.
#pragma once

#include <string>
#include <system_error>

namespace kiv {

enum class path_kind { missing, file, folder };

// `missing` when nothing exists at `path` (or a folder on the way is missing);
// `error` is set, and `missing` returned, when the query itself fails.
path_kind path_status(std::wstring const& path, std::error_code& error) noexcept;

// Makes an existing file writable again (a file left read-only by an earlier
// installation); failures are left for the open that follows to report.
void clear_read_only(std::wstring const& path) noexcept;

// Creates `path` and every missing folder above it. Throws
// std::filesystem::filesystem_error when one cannot be created.
void create_folder_tree(std::wstring const& path);

}  // namespace kiv
