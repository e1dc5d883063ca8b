// UTF-8 where wide text meets narrow text: file names without Windows (the
// standard library would convert them by the C locale), the payload tool's
// manifests, arguments and output.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kiv {

// Throws std::invalid_argument on bytes that are not UTF-8.
std::wstring utf8_to_wide(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string wide_to_utf8(std::wstring_view text);

// A wide path as the standard library's path: UTF-16 on Windows, UTF-8 bytes
// elsewhere; and back (bytes that are not UTF-8 become U+FFFD).
std::filesystem::path filesystem_path(std::wstring const& path);
std::wstring wide_path(std::filesystem::path const& path);

}  // namespace kiv
