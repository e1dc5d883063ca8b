// CRC-32 of IEEE 802.3 and zlib: reflected polynomial 0xEDB88320, initial
// value and final XOR 0xFFFFFFFF. The CRC of no bytes is 0.
#pragma once

#include <cstddef>
#include <cstdint>

class crc32_accumulator {
public:
    void update(void const* data, std::size_t size) noexcept;
    std::uint32_t value() const noexcept { return state_ ^ 0xFFFFFFFFu; }

private:
    std::uint32_t state_ = 0xFFFFFFFFu;
};

inline std::uint32_t crc32_of(void const* data, std::size_t size) noexcept {
    crc32_accumulator crc;
    crc.update(data, size);
    return crc.value();
}
