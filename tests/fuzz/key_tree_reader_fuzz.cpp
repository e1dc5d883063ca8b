// Fuzz target of the reader of registry-key backups: any bytes are either
// refused with the damaged-data error or read as a tree that is written
// back to exactly the same bytes.
#include "winsys/key_tree.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view const bytes(reinterpret_cast<const char*>(data), size);
    kiv::key_tree tree;
    try {
        tree = kiv::decode_key_tree(bytes);
    } catch (std::system_error const& e) {
        if (e.code() != std::errc::illegal_byte_sequence) std::abort();
        return 0;
    }
    if (kiv::encode_key_tree(tree) != bytes) std::abort();
    return 0;
}
