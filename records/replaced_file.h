// Writing a file that already holds something worth keeping (the uninstall
// log with the records of every earlier installation): the new content goes
// into a fresh file beside it, reaches the disk, and only then takes the old
// file's place in one step. A write that fails half-way (a full disk) leaves
// the old file as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kiv {

// Calls `write_whole` with the path of a fresh, empty file beside `path`; it
// writes the whole content there and throws on any failure. Then the file is
// flushed, put in the place of `path` and given `attributes`. False when any
// step failed: `path` is then as it was, and the fresh file is gone.
bool replace_file_with(std::wstring const& path, std::uint32_t attributes,
                       std::function<void(std::wstring const& fresh)> const& write_whole);

}  // namespace kiv
