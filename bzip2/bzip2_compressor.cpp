/*
 * Compresses bytes into a bzip2 stream written to an ostream. Both write and finish go through
 * run, which empties libbzip2's output into the ostream by way of a stack buffer. The caller must
 * end with finish: the destructor only frees the library's state, so data still held there would
 * be lost.
 */
#include "bzip2/bzip2_stream.h"

#include <bzlib.h>

#include <new>
#include <ostream>

struct bzip2_compressor::state {
    bz_stream stream{};
    bool finished = false;
};

bzip2_compressor::bzip2_compressor(std::ostream& out, int block_size)
    : out_(out), state_(std::make_unique<state>()) {
    int const result = BZ2_bzCompressInit(&state_->stream, block_size, 0, 0);
    if (result == BZ_MEM_ERROR) throw std::bad_alloc();
    if (result != BZ_OK) throw bzip2_error(result);
}

bzip2_compressor::~bzip2_compressor() { BZ2_bzCompressEnd(&state_->stream); }

void bzip2_compressor::write(void const* data, std::size_t size) {
    auto* bytes = static_cast<char*>(const_cast<void*>(data));  // libbzip2 only reads it
    while (size > 0) {
        // avail_in is an unsigned int, so input goes in pieces of at most 1 GiB: 2.5 GiB takes
        // three.
        unsigned const chunk = static_cast<unsigned>(size < (1u << 30) ? size : (1u << 30));
        state_->stream.next_in = bytes;
        state_->stream.avail_in = chunk;
        run(BZ_RUN);
        bytes += chunk;
        size -= chunk;
    }
}

void bzip2_compressor::finish() {
    // Calling libbzip2 again after the stream's end gives BZ_SEQUENCE_ERROR, so a repeated finish
    // returns here.
    if (state_->finished) return;
    state_->stream.next_in = nullptr;
    state_->stream.avail_in = 0;
    run(BZ_FINISH);
    state_->finished = true;
}

void bzip2_compressor::run(int action) {
    char output[bzip2_block_bytes];
    bz_stream& s = state_->stream;
    for (;;) {
        s.next_out = output;
        s.avail_out = sizeof output;
        int const result = BZ2_bzCompress(&s, action);
        if (result != BZ_RUN_OK && result != BZ_FINISH_OK && result != BZ_STREAM_END)
            throw bzip2_error(result);
        out_.write(output, static_cast<std::streamsize>(sizeof output - s.avail_out));
        if (!out_) throw std::ios_base::failure("cannot write the compressed data");
        // BZ_RUN ends once the input is consumed, BZ_FINISH only at the stream's end.
        if (action == BZ_RUN ? s.avail_in == 0 : result == BZ_STREAM_END) return;
    }
}
