// Bits written most significant first, as bzip2 streams hold them.
#pragma once

#include <cstdint>
#include <vector>

// Collects bits most significant first into bytes.
class bit_writer {
public:
    explicit bit_writer(std::vector<unsigned char>& out) : out_(out) {}

    void put(std::uint64_t value, unsigned count) {
        while (count > 0) {
            unsigned const take = count < 8 ? count : 8;
            count -= take;
            pending_ = (pending_ << take) | ((value >> count) & ((1u << take) - 1));
            pending_bits_ += take;
            if (pending_bits_ >= 8) {
                pending_bits_ -= 8;
                out_.push_back(static_cast<unsigned char>(pending_ >> pending_bits_));
            }
        }
    }

    // Pads the last byte with zero bits.
    void flush() {
        if (pending_bits_ > 0) put(0, 8 - pending_bits_);
    }

private:
    std::vector<unsigned char>& out_;
    std::uint32_t pending_ = 0;
    unsigned pending_bits_ = 0;
};
