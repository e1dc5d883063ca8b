// The block structure of a bzip2 stream: the 48-bit signatures at which its
// blocks and its end begin (at any bit position, not only at byte
// boundaries), and one block cut out as a bzip2 stream of its own, so that
// libbzip2 can decode blocks independently of each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr std::uint64_t bzip2_block_signature = 0x314159265359;
inline constexpr std::uint64_t bzip2_end_signature = 0x177245385090;

// A signature found in the data. The same bits may also occur inside a
// block's compressed data: only decoding tells a real block start.
struct bzip2_mark {
    std::uint64_t bit;  // position of its first bit
    bool end;           // the end-of-stream signature, not a block's

    friend bool operator==(bzip2_mark const&, bzip2_mark const&) = default;
};

// The `count` (at most 57) bits at bit position `bit`, most significant bit
// first, as bzip2 writes them. The caller makes sure they lie inside `data`.
std::uint64_t read_bits(unsigned char const* data, std::uint64_t bit, unsigned count) noexcept;

// Appends to `marks`, in order, every signature that begins at a bit in
// [from_bit, 8 * size - 47). Positions count from the first bit of `data`.
void find_bzip2_marks(unsigned char const* data, std::size_t size, std::uint64_t from_bit,
                      std::vector<bzip2_mark>& marks);

// The bits [begin_bit, end_bit) of `data`, which begin with a block
// signature, as a stream of their own: the stream header for block size
// `level` (1 to 9), those bits, and, when `close` is set, the end-of-stream
// signature with the block's CRC as the stream's CRC. Without `close` the
// stream is left unfinished, as a truncated one would be.
std::vector<unsigned char> wrap_bzip2_block(unsigned char const* data, std::uint64_t begin_bit,
                                            std::uint64_t end_bit, int level, bool close);

// The most bits that one block of block size `level` can take: its symbols
// at the longest code length, the most selectors, and the code tables.
constexpr std::uint64_t bzip2_max_block_bits(int level) noexcept {
    return std::uint64_t(level) * 100000 * 20 + 400000;
}
