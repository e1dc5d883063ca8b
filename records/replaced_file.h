// Writing a file that already holds something worth keeping (the uninstall
// log with the records of every earlier installation, its companion): the
// new content goes into a fresh file beside it, reaches the disk, and only
// then takes the old file's place in one step, all of it relative to the
// held folder (guarded_moves.h, replace_below). A write that fails half-way
// (a full disk) leaves the old file as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kiv {

// Puts what `content` returns (the file's whole bytes; it throws on any
// failure) in the place of the file `path` below `base` (empty: from the
// root of the path) in one step, with `attributes`. False when any step
// failed: `path` is then as it was, and no fresh file stays beside it.
bool replace_file_with(std::wstring const& base, std::wstring const& path, std::uint32_t attributes,
                       std::function<std::string()> const& content);

}  // namespace kiv
