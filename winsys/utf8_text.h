// UTF-8 where wide text meets narrow text: file names without Windows, the
// payload tool's manifests, arguments and output.
#pragma once

#include <string>
#include <string_view>

namespace kiv {

// Throws std::invalid_argument on bytes that are not UTF-8.
std::wstring utf8_to_wide(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string wide_to_utf8(std::wstring_view text);

}  // namespace kiv
