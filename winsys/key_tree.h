// The content of a registry key kept outside the registry: every value with
// its name, type and raw bytes, every sub-key with its own content. A key
// that an installation is about to change is kept this way so that a failed
// installation can put it back exactly.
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

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kiv {

struct key_value {
    std::wstring name;  // empty: the key's default value
    std::uint32_t type = 0;
    std::string data;  // raw bytes
    friend bool operator==(key_value const&, key_value const&) = default;
};

struct key_tree {
    struct subkey;
    std::vector<key_value> values;
    std::vector<subkey> subkeys;
    friend bool operator==(key_tree const&, key_tree const&);
};

struct key_tree::subkey {
    std::wstring name;
    key_tree content;
    friend bool operator==(subkey const&, subkey const&) = default;
};

// The registry's limit on nesting, which a kept tree may not exceed.
inline constexpr unsigned key_tree_max_depth = 512;

// The bytes of `tree` in the format above.
std::string encode_key_tree(key_tree const& tree);

// The tree kept in `bytes`. Throws std::system_error with
// std::errc::illegal_byte_sequence when the bytes are not a whole, intact
// kept tree.
key_tree decode_key_tree(std::string_view bytes);

}  // namespace kiv
