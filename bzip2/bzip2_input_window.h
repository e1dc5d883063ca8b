// The compressed input of the parallel bzip2 reader, from the reader's
// position on, with every signature found in it. Positions are bits from
// the start of what was read.
#pragma once

#include "bzip2/bzip2_blocks.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <optional>
#include <vector>

class bzip2_input_window {
public:
    // Bytes read from the source at a time.
    static constexpr std::size_t read_bytes = 256 * 1024;

    explicit bzip2_input_window(std::istream& source) : source_(source) {}

    // Reads until the bits before `bit` are here or the input ends; true
    // when they are here.
    bool reach(std::uint64_t bit);
    // Reads one more piece; false when the input has ended.
    bool read_more();

    std::uint64_t end_bit() const noexcept { return (base_ + bytes_.size()) * 8; }
    bool exhausted() const noexcept { return exhausted_; }
    std::uint64_t bytes_read() const noexcept { return base_ + bytes_.size(); }
    // The bytes of memory it takes, and what that becomes with one more read.
    std::size_t held() const noexcept { return bytes_.capacity(); }
    std::size_t held_after_read() const noexcept;

    std::uint64_t bits(std::uint64_t bit, unsigned count) const {
        return read_bits(bytes_.data(), bit - base_ * 8, count);
    }
    std::uint8_t byte(std::uint64_t index) const { return bytes_[index - base_]; }

    // The first signature that begins after `bit`, if one was found yet.
    std::optional<bzip2_mark> mark_after(std::uint64_t bit) const;

    // The bits [begin, end) as a stream of their own (see wrap_bzip2_block).
    std::vector<unsigned char> wrap(std::uint64_t begin, std::uint64_t end, int level, bool close) const {
        return wrap_bzip2_block(bytes_.data(), begin - base_ * 8, end - base_ * 8, level, close);
    }

    // A copy of the bytes that hold the bits [begin, end), for a wrap on
    // another thread: `begin` lies at bit begin % 8 of it.
    std::vector<unsigned char> copy(std::uint64_t begin, std::uint64_t end) const;

    // What lies wholly before `bit` is not needed any more.
    void forget_before(std::uint64_t bit) noexcept;

private:
    std::size_t needed_bytes() const noexcept;
    std::size_t capacity_for(std::size_t needed) const noexcept;
    void make_room();
    void read();

    std::istream& source_;
    std::vector<unsigned char> bytes_;
    std::uint64_t base_ = 0;       // the byte of the input that bytes_ begins with
    std::uint64_t keep_from_ = 0;  // the first byte still needed
    std::deque<bzip2_mark> marks_;
    std::uint64_t scan_from_ = 0;
    bool exhausted_ = false;
};
