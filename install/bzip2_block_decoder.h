// libbzip2 decoding one block that was cut out as a stream of its own
// (wrap_bzip2_block), on whichever thread calls it.
#pragma once

#include "install/bzip2_stream.h"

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

// Decodes `wrapped` into `sink` in pieces of at most 4096 bytes, as the data
// comes, and throws bzip2_error where libbzip2 finds the data corrupt or
// ended: what it gave before that has reached the sink.
void stream_bzip2_block(std::vector<unsigned char> const& wrapped, byte_sink& sink);

// Hands `size` bytes to `sink` in pieces of at most 4096 bytes.
void deliver(byte_sink& sink, char const* data, std::size_t size);
