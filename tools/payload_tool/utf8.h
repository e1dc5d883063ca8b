// UTF-8 at the edges of the payload tool: manifests, arguments and output.
#pragma once

#include <string>
#include <string_view>

// Throws std::invalid_argument on bytes that are not UTF-8.
std::wstring utf8_to_wide(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string wide_to_utf8(std::wstring_view text);
