// The payload's decompressed bytes, kept by its verification when they fit
// a budget, so that the extraction after it writes them instead of
// decompressing the payload a second time. The bytes are those that the
// verification decoded and checked (every block's CRC, the stream complete);
// the extraction still checks every written file against its CRC-32.
#pragma once

#include "bzip2/bzip2_stream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The most decompressed bytes kept: a payload larger than this is
// decompressed again by the extraction.
inline constexpr std::size_t decoded_payload_budget = std::size_t{96} << 20;

class decoded_payload {
public:
    explicit decoded_payload(std::size_t budget = decoded_payload_budget) : budget_(budget) {}

    // Appends decompressed bytes; past the budget, everything kept is let
    // go and later bytes are not kept.
    void append(char const* data, std::size_t size);
    // The verification's end: `compressed` bytes of the payload were read
    // and it is sound. Without this call the bytes are never handed on.
    void complete(std::uint64_t compressed) {
        compressed_ = compressed;
        complete_ = !over_budget_;
    }

    bool complete() const noexcept { return complete_; }
    std::uint64_t size() const noexcept { return size_; }
    std::uint64_t compressed_size() const noexcept { return compressed_; }

    // Hands the bytes to `sink` in order, in pieces of at most
    // bzip2_block_bytes, as copy_decompressed does. Only when complete().
    void copy_to(byte_sink& sink) const;

private:
    static constexpr std::size_t chunk_bytes = std::size_t{1} << 20;
    std::size_t budget_;
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::uint64_t size_ = 0;
    std::uint64_t compressed_ = 0;
    bool over_budget_ = false;
    bool complete_ = false;
};
