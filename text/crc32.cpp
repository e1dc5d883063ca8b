#include "text/crc32.h"

#include <array>

namespace {

// table[0] is the classic byte table; table[k] advances a byte k more
// positions, so that eight bytes are folded per step ("slicing by eight"):
// the same CRC, several times faster than one byte per step, which matters
// because every installed file is read back and checked.
using crc_tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr crc_tables make_tables() {
    crc_tables tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][i] = c;
    }
    for (std::uint32_t i = 0; i < 256; ++i)
        for (std::size_t k = 1; k < 8; ++k)
            tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFFu];
    return tables;
}

constexpr crc_tables tables = make_tables();

std::uint32_t load_le32(unsigned char const* p) noexcept {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

}  // namespace

void crc32_accumulator::update(void const* data, std::size_t size) noexcept {
    auto const* bytes = static_cast<unsigned char const*>(data);
    std::uint32_t c = state_;
    for (; size >= 8; size -= 8, bytes += 8) {
        std::uint32_t const low = c ^ load_le32(bytes);
        std::uint32_t const high = load_le32(bytes + 4);
        c = tables[7][low & 0xFF] ^ tables[6][(low >> 8) & 0xFF] ^ tables[5][(low >> 16) & 0xFF] ^
            tables[4][low >> 24] ^ tables[3][high & 0xFF] ^ tables[2][(high >> 8) & 0xFF] ^
            tables[1][(high >> 16) & 0xFF] ^ tables[0][high >> 24];
    }
    for (; size > 0; --size, ++bytes) c = tables[0][(c ^ *bytes) & 0xFFu] ^ (c >> 8);
    state_ = c;
}
