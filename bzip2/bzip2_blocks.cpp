#include "bzip2/bzip2_blocks.h"

#include "bzip2/bit_writer.h"

#include <array>

namespace {

constexpr unsigned signature_bits = 48;

// For each byte value, the bit offsets s (0 to 7) of a signature beginning
// at bit s of the byte before for which the byte takes that value: bits 0-7
// for the block signature, 8-15 for the end signature. The second byte of
// a signature is always whole, so only its candidates need a full check.
using candidate_table = std::array<std::uint16_t, 256>;

constexpr candidate_table make_candidates() {
    candidate_table table{};
    for (unsigned s = 0; s < 8; ++s) {
        table[(bzip2_block_signature >> (32 + s)) & 0xFF] |= std::uint16_t(1u << s);
        table[(bzip2_end_signature >> (32 + s)) & 0xFF] |= std::uint16_t(1u << (8 + s));
    }
    return table;
}

constexpr candidate_table candidates = make_candidates();

}  // namespace

std::uint64_t read_bits(unsigned char const* data, std::uint64_t bit, unsigned count) noexcept {
    std::uint64_t const first = bit / 8;
    unsigned const skip = static_cast<unsigned>(bit % 8);
    unsigned const bytes = (skip + count + 7) / 8;
    std::uint64_t value = 0;
    for (unsigned i = 0; i < bytes; ++i) value = (value << 8) | data[first + i];
    value >>= bytes * 8 - skip - count;
    return value & ((std::uint64_t{1} << count) - 1);
}

void find_bzip2_marks(unsigned char const* data, std::size_t size, std::uint64_t from_bit,
                      std::vector<bzip2_mark>& marks) {
    if (size * 8 < signature_bits) return;
    std::uint64_t const last_start = size * 8 - signature_bits;  // the last bit a signature can begin at
    if (from_bit > last_start) return;
    // A signature beginning in byte i has its second byte at i + 1.
    for (std::uint64_t second = from_bit / 8 + 1; second <= last_start / 8 + 1; ++second) {
        std::uint16_t const offsets = candidates[data[second]];
        if (offsets == 0) continue;
        for (unsigned s = 0; s < 8; ++s) {
            if (!(offsets & (0x101u << s))) continue;
            std::uint64_t const bit = (second - 1) * 8 + s;
            if (bit < from_bit || bit > last_start) continue;
            std::uint64_t const bits = read_bits(data, bit, signature_bits);
            if (bits == bzip2_block_signature) marks.push_back({bit, false});
            else if (bits == bzip2_end_signature) marks.push_back({bit, true});
        }
    }
}

std::vector<unsigned char> wrap_bzip2_block(unsigned char const* data, std::uint64_t begin_bit,
                                            std::uint64_t end_bit, int level, bool close) {
    std::vector<unsigned char> out;
    out.reserve((end_bit - begin_bit) / 8 + 16);
    out.insert(out.end(), {'B', 'Z', 'h', static_cast<unsigned char>('0' + level)});
    bit_writer writer(out);
    std::uint64_t bit = begin_bit;
    // Up to the next byte boundary of the source, then whole source bytes.
    unsigned const head = static_cast<unsigned>((8 - bit % 8) % 8);
    if (head > 0 && end_bit - bit >= head) {
        writer.put(read_bits(data, bit, head), head);
        bit += head;
    }
    for (; end_bit - bit >= 8; bit += 8) writer.put(data[bit / 8], 8);
    if (end_bit > bit) writer.put(read_bits(data, bit, unsigned(end_bit - bit)), unsigned(end_bit - bit));
    if (close) {
        writer.put(bzip2_end_signature, signature_bits);
        // The block's CRC, which a cut too short to hold one cannot have.
        bool const has_crc = end_bit - begin_bit >= signature_bits + 32;
        writer.put(has_crc ? read_bits(data, begin_bit + signature_bits, 32) : 0, 32);
    }
    writer.flush();
    return out;
}
