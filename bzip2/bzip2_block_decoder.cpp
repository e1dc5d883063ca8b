#include "bzip2/bzip2_block_decoder.h"

#include <bzlib.h>

#include <new>

namespace {

// libbzip2's decompressor, normal (not "small") mode.
class decompressor {
public:
    explicit decompressor(std::vector<unsigned char> const& input) : input_size_(input.size()) {
        int const result = BZ2_bzDecompressInit(&stream_, 0, 0);
        if (result == BZ_MEM_ERROR) throw std::bad_alloc();
        if (result != BZ_OK) throw bzip2_error(result);
        // libbzip2 only reads its input.
        stream_.next_in = reinterpret_cast<char*>(const_cast<unsigned char*>(input.data()));
        stream_.avail_in = static_cast<unsigned>(input.size());
    }
    ~decompressor() { BZ2_bzDecompressEnd(&stream_); }
    decompressor(decompressor const&) = delete;
    decompressor& operator=(decompressor const&) = delete;

    // Decodes into [out, out + size); returns libbzip2's answer, with
    // BZ_UNEXPECTED_EOF for input that ends inside the stream, and the number
    // of bytes produced in `produced`.
    int next(char* out, std::size_t size, std::size_t& produced) {
        stream_.next_out = out;
        stream_.avail_out = static_cast<unsigned>(size);
        int result = BZ2_bzDecompress(&stream_);
        produced = size - stream_.avail_out;
        if (result == BZ_MEM_ERROR) throw std::bad_alloc();
        if (result == BZ_OK && stream_.avail_in == 0 && produced < size) result = BZ_UNEXPECTED_EOF;
        return result;
    }

    // Runs libbzip2 without room for output: it reads the first block's data
    // to its end and stops before the block's first byte of output. Returns
    // libbzip2's answer, with BZ_UNEXPECTED_EOF for input that ended before
    // or just at the block's end, and the bytes read in `read`.
    int read_first_block(std::size_t& read) {
        char none = 0;
        stream_.next_out = &none;
        stream_.avail_out = 0;
        int result = BZ2_bzDecompress(&stream_);
        read = input_size_ - stream_.avail_in;
        if (result == BZ_MEM_ERROR) throw std::bad_alloc();
        if (result == BZ_OK && stream_.avail_in == 0) result = BZ_UNEXPECTED_EOF;
        return result;
    }

private:
    bz_stream stream_{};
    std::size_t input_size_;
};

constexpr std::size_t chunk_bytes = 256 * 1024;

}  // namespace

void deliver(byte_sink& sink, char const* data, std::size_t size) {
    while (size > 0) {
        std::size_t const piece = size < bzip2_block_bytes ? size : bzip2_block_bytes;
        std::size_t const used = sink.write(data, piece);
        data += used;
        size -= used;
    }
}

bzip2_block_result decode_bzip2_block(std::vector<unsigned char> const& wrapped, std::size_t output_limit,
                                      std::atomic<bool> const* cancelled) {
    bzip2_block_result result;
    decompressor bz(wrapped);
    std::vector<char> scratch;  // the output beyond the limit, checked and dropped
    bool keep = true;
    for (;;) {
        if (cancelled && cancelled->load(std::memory_order_relaxed)) {
            result.cancelled = true;
            return result;
        }
        if (keep && result.output.size() + chunk_bytes > output_limit) {
            keep = false;
            result.output = {};
        }
        char* out;
        if (keep) {
            std::size_t const used = result.output.size();
            result.output.resize(used + chunk_bytes);
            out = result.output.data() + used;
        } else {
            scratch.resize(chunk_bytes);
            out = scratch.data();
        }
        std::size_t produced = 0;
        int const status = bz.next(out, chunk_bytes, produced);
        if (keep) result.output.resize(result.output.size() - chunk_bytes + produced);
        if (status == BZ_OK) continue;
        result.status = status;
        result.kept = keep && status == BZ_STREAM_END;
        if (!result.kept) result.output = {};
        return result;
    }
}

bzip2_block_extent measure_bzip2_block(std::vector<unsigned char> const& wrapped) {
    bzip2_block_extent extent;
    decompressor bz(wrapped);
    extent.status = bz.read_first_block(extent.bytes_read);
    return extent;
}

void stream_bzip2_block(std::vector<unsigned char> const& wrapped, byte_sink& sink) {
    decompressor bz(wrapped);
    char output[bzip2_block_bytes];
    for (;;) {
        std::size_t produced = 0;
        int const status = bz.next(output, sizeof output, produced);
        deliver(sink, output, produced);
        if (status == BZ_STREAM_END) return;
        if (status != BZ_OK) throw bzip2_error(status);
    }
}
