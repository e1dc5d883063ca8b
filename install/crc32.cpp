/*
 * Computes a reflected CRC-32 byte by byte, from a table built at compile time.
 */
#include "install/crc32.h"

#include <array>

namespace {

constexpr std::array<std::uint32_t, 256> make_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> table = make_table();

}  // namespace

void crc32_accumulator::update(void const* data, std::size_t size) noexcept {
    auto const* bytes = static_cast<unsigned char const*>(data);
    std::uint32_t c = state_;
    // The low byte picks the entry; the state carries over, so data split over several calls gives
    // the same result.
    for (std::size_t i = 0; i < size; ++i) c = table[(c ^ bytes[i]) & 0xFFu] ^ (c >> 8);
    state_ = c;
}
