// The first bytes of Windows images as the 64-bit check of D3DX9_43.dll reads
// them: made by the tests, no real image needed.
#pragma once

#include <cstdint>
#include <string>

// "MZ", the new-header offset at byte 60, "PE\0\0" there and the optional
// header's magic 24 bytes after it, padded with zeros to `size` bytes (cut
// short when `size` is smaller).
inline std::string image_bytes(std::uint32_t new_header_offset, std::uint16_t magic, std::size_t size) {
    std::string bytes(std::max<std::size_t>(size, new_header_offset + 26), '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    for (int i = 0; i < 4; ++i) bytes[60 + i] = static_cast<char>(new_header_offset >> (8 * i));
    bytes.replace(new_header_offset, 4, std::string("PE\0\0", 4));
    bytes[new_header_offset + 24] = static_cast<char>(magic & 0xFF);
    bytes[new_header_offset + 25] = static_cast<char>(magic >> 8);
    bytes.resize(size);
    return bytes;
}

inline constexpr std::uint16_t pe32_magic = 0x10B;
inline constexpr std::uint16_t pe64_magic = 0x20B;
// A full header's length for an image whose new header is at 0x80.
inline constexpr std::size_t image_header_end = 0x80 + 248;
