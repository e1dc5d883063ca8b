// The product this installer carries, and the texts derived from it.
// Kept free of anything from ui/ or install/ so that every layer may use it.
#pragma once

#include "product/product_version.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Four 16-bit parts, major first, as in a version resource's file version.
constexpr std::uint64_t pack_version(std::uint16_t major, std::uint16_t minor,
                                     std::uint16_t build, std::uint16_t revision) {
    return (std::uint64_t{major} << 48) | (std::uint64_t{minor} << 32) |
           (std::uint64_t{build} << 16) | std::uint64_t{revision};
}

inline constexpr std::wstring_view product_name = L"" LUMENIX_PRODUCT_NAME;
inline constexpr std::wstring_view product_version_label = L"" LUMENIX_VERSION_LABEL;
inline constexpr std::uint64_t product_version_number =
    pack_version(LUMENIX_VERSION_MAJOR, LUMENIX_VERSION_MINOR, LUMENIX_VERSION_BUILD,
                 LUMENIX_VERSION_REVISION);
// Selects the product's row of the identity table: line 3, major version 8.
inline constexpr int product_code = 0x308;

// What a path to a file that the installation writes in its folder adds to
// the folder's path: a separator, the longest such name ("Lang\Lumenix.pl.dll",
// 19 characters) and the suffix of the name that a replaced file is first
// written under (".#####.new").
inline constexpr std::size_t longest_path_in_installation = 1 + 19 + 10;

// "Lumenix 8.2c": the product identity written into the uninstall log.
std::wstring const& product_full_name();
// "Lumenix 8": the name of the Uninstall key and of the default folder.
std::wstring const& product_display_name();
