// The display label of a version resource: product name and version with the
// markers of pre-release, private and debug builds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

// dwFileFlags bits that change the label.
inline constexpr std::uint32_t version_flag_debug = 0x1;
inline constexpr std::uint32_t version_flag_prerelease = 0x2;
inline constexpr std::uint32_t version_flag_private_build = 0x8;

// `flags` is dwFileFlags & dwFileFlagsMask; `lcid` is the current language's
// locale identifier (French keeps the accent of "bêta").
std::wstring version_display_label(std::wstring_view product_name,
                                   std::wstring_view product_version,
                                   std::uint32_t flags, std::uint32_t lcid);

}  // namespace kiv
