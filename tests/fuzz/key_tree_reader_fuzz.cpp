// Fuzz target of the reader of registry-key backups: any bytes are either
// refused with the damaged-data error or read as a tree that is written
// back to exactly the same bytes. A mutated input almost never keeps its
// CRC, so each input is read once as it is and once with its CRC made
// right: that way the mutations reach the tree's own parser.
#include "text/crc32.h"
#include "text/key_tree_file.h"

#include "fuzz_support.h"

#include <cstdint>
#include <string>
#include <string_view>

using fuzz::check;

namespace {

constexpr std::size_t signature_size = 8;  // "KIVKEYS1"
constexpr std::size_t crc_size = 4;

void read_back(std::string_view bytes) {
    kiv::key_tree tree;
    try {
        tree = kiv::decode_key_tree(bytes);
    } catch (std::system_error const& e) {
        check(e.code() == std::errc::illegal_byte_sequence);
        return;
    }
    check(kiv::encode_key_tree(tree) == bytes);
}

// The bytes with the CRC that the format asks for over what lies between
// the signature and the CRC.
std::string with_crc_mended(std::string_view bytes) {
    std::string mended(bytes);
    std::size_t const body = mended.size() - signature_size - crc_size;
    std::uint32_t const crc = crc32_of(mended.data() + signature_size, body);
    for (std::size_t i = 0; i < crc_size; ++i)
        mended[signature_size + body + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    return mended;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view const bytes(reinterpret_cast<const char*>(data), size);
    read_back(bytes);
    if (size >= signature_size + crc_size) {
        std::string const mended = with_crc_mended(bytes);
        if (mended != bytes) read_back(mended);
    }
    return 0;
}
