// A registry key's content kept in a file.
//
// The bytes of a kept tree (all integers unsigned 32-bit little-endian,
// names UTF-16LE without a terminating NUL):
//
//   file     = "KIVKEYS1" tree crc
//   tree     = value-count value* subkey-count subkey*
//   value    = name-length name type data-size data
//   subkey   = name-length name tree
//   crc      = CRC-32 (zlib's) of every byte between "KIVKEYS1" and the crc
//
// Values and sub-keys come in the order in which the registry listed them;
// the data bytes are stored as the registry holds them, whatever the type.
// A reader takes nothing on trust: a wrong signature or CRC, a count or a
// length that runs past the end, bytes left over, or sub-keys nested deeper
// than the registry allows are errors, never a crash.
#pragma once

#include "winsys/key_tree.h"

#include <string>
#include <string_view>

namespace kiv {

// The bytes of `tree` in the format above.
std::string encode_key_tree(key_tree const& tree);

// The tree kept in `bytes`. Throws std::system_error with
// std::errc::illegal_byte_sequence when the bytes are not a whole, intact
// kept tree.
key_tree decode_key_tree(std::string_view bytes);

}  // namespace kiv
