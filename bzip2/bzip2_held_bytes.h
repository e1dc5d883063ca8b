// The bytes that the parallel bzip2 reader holds at once, for
// bzip2_decode_options::peak_held_bytes. The reader counts them each time a
// block reaches the sink: its compressed input, the copies of it that the
// blocks decoding ahead carry, the block it delivers, and the output of the
// blocks decoding ahead. A block decoding ahead counts, in every count taken
// while it was in flight, with all the output it kept in the end (the most
// it held meanwhile), so that the figure depends on the stream alone and not
// on how far the threads had got; it is known once the reader takes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

class bzip2_held_bytes {
public:
    // A block was handed out to decode ahead; it is in flight until taken.
    void handed_out() noexcept { ++handed_out_; }
    // The reader takes the oldest block in flight, which kept `output` bytes
    // (0 for one that it drops unread).
    void taken(std::size_t output);
    // The reader itself holds `bytes` now.
    void count(std::size_t bytes);
    // The most held at once so far; a count whose blocks in flight are not
    // all taken yet has what is known of them.
    std::size_t peak() const noexcept;

private:
    struct open_count {
        std::size_t bytes;
        std::uint64_t last_block;  // the last block in flight when it was taken
    };

    std::deque<open_count> open_;  // in the order taken
    std::uint64_t handed_out_ = 0;
    std::uint64_t taken_ = 0;
    std::size_t peak_ = 0;
};
