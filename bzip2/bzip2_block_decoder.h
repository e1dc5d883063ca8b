// libbzip2 decoding one block that was cut out as a stream of its own
// (wrap_bzip2_block), on whichever thread calls it.
#pragma once

#include "bzip2/bzip2_stream.h"

#include <atomic>
#include <cstddef>
#include <vector>

struct bzip2_block_result {
    // BZ_STREAM_END when the block decoded and matched its CRC; otherwise
    // libbzip2's error, BZ_UNEXPECTED_EOF for data that ended first.
    int status = 0;
    // The decoded bytes when the block decoded and they fit the limit.
    std::vector<char> output;
    bool kept = false;
    bool cancelled = false;
};

// Decodes the whole stream `wrapped`; the output is kept up to
// `output_limit` bytes, beyond which it is only checked. Stops early, with
// `cancelled` set, once `cancelled` is set (checked every 256 KiB of output).
bzip2_block_result decode_bzip2_block(std::vector<unsigned char> const& wrapped, std::size_t output_limit,
                                      std::atomic<bool> const* cancelled);

// How far libbzip2 reads into `wrapped`, a block cut out without a known end
// (wrap_bzip2_block without `close`, the cut on a byte of the wrap), to
// reach the end of the block's compressed data. It reads that data whole,
// and takes its input a byte at a time as it needs bits: the block's data
// ends in the last byte that it read.
struct bzip2_block_extent {
    // 0 (BZ_OK) when the block's data ended; BZ_UNEXPECTED_EOF when
    // `wrapped` ended first (or just then); otherwise libbzip2's error.
    int status = 0;
    // The bytes of `wrapped` read by the end of the block's data.
    std::size_t bytes_read = 0;
};
bzip2_block_extent measure_bzip2_block(std::vector<unsigned char> const& wrapped);

// Decodes `wrapped` into `sink` in pieces of at most 4096 bytes, as the data
// comes, and throws bzip2_error where libbzip2 finds the data corrupt or
// ended: what it gave before that has reached the sink.
void stream_bzip2_block(std::vector<unsigned char> const& wrapped, byte_sink& sink);

// Hands `size` bytes to `sink` in pieces of at most 4096 bytes.
void deliver(byte_sink& sink, char const* data, std::size_t size);
