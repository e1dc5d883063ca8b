// Parts of a file name given as text.
#pragma once

#include <string_view>

namespace kiv {

// The last component of `path` (after the last backslash or slash) without
// its extension (from its last dot on).
std::wstring_view file_stem(std::wstring_view path);

}  // namespace kiv
