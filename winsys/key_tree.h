// The content of a registry key kept outside the registry: every value with
// its name, type and raw bytes, every sub-key with its own content. A key
// that an installation is about to change is kept this way so that a failed
// installation can put it back exactly (its file: text/key_tree_file.h).
#pragma once

#include <cstdint>
#include <string>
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

}  // namespace kiv
