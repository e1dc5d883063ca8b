#include "install/bzip2_stream.h"

#include "install/compress_error.h"

#include <bzlib.h>

#include <cerrno>
#include <cstdlib>
#include <istream>
#include <new>
#include <string>

namespace {

std::string bzip2_message(int code) {
    char const* name = "unknown";
    switch (code) {
    case BZ_DATA_ERROR: name = "data error"; break;
    case BZ_DATA_ERROR_MAGIC: name = "not bzip2 data"; break;
    case BZ_UNEXPECTED_EOF: name = "truncated data"; break;
    case BZ_PARAM_ERROR: name = "parameter error"; break;
    case BZ_CONFIG_ERROR: name = "library misconfigured"; break;
    case BZ_SEQUENCE_ERROR: name = "sequence error"; break;
    }
    return std::string("libbzip2: ") + name;
}

// libbzip2's decompressor, normal (not "small") mode.
class decompressor {
public:
    decompressor() { start(); }
    ~decompressor() { BZ2_bzDecompressEnd(&stream_); }
    decompressor(decompressor const&) = delete;
    decompressor& operator=(decompressor const&) = delete;

    // Begins the next of several concatenated streams, keeping the input.
    void restart() {
        char* next_in = stream_.next_in;
        unsigned avail_in = stream_.avail_in;
        BZ2_bzDecompressEnd(&stream_);
        start();
        stream_.next_in = next_in;
        stream_.avail_in = avail_in;
    }

    bz_stream& stream() noexcept { return stream_; }

private:
    void start() {
        stream_ = bz_stream{};
        int const result = BZ2_bzDecompressInit(&stream_, 0, 0);
        if (result == BZ_MEM_ERROR) throw std::bad_alloc();
        if (result != BZ_OK) throw bzip2_error(result);
    }

    bz_stream stream_;
};

// A failing read of a file stream leaves its cause in the C run time's error
// variables; earlier values must not be taken for it.
void clear_runtime_errors() noexcept {
    errno = 0;
#ifdef _WIN32
    _doserrno = 0;
#endif
}

void deliver(byte_sink& sink, char const* data, std::size_t size) {
    while (size > 0) {
        std::size_t const used = sink.write(data, size);
        data += used;
        size -= used;
    }
}

}  // namespace

bzip2_error::bzip2_error(int bzip2_code)
    : std::system_error(make_error_code(compress_errc::bzip2_error), bzip2_message(bzip2_code)),
      bzip2_code_(bzip2_code) {}

std::uint64_t copy_decompressed(std::istream& source, byte_sink& sink) {
    char input[bzip2_block_bytes];
    char output[bzip2_block_bytes];
    decompressor bz;
    bz_stream& s = bz.stream();
    std::uint64_t bytes_read = 0;
    bool inside_stream = false;  // a stream has begun and not ended
    bool ended = false;          // the decompressor has seen the end of a stream

    for (;;) {
        clear_runtime_errors();
        source.read(input, sizeof input);
        std::size_t const got = static_cast<std::size_t>(source.gcount());
        if (source.bad()) throw std::ios_base::failure("cannot read the payload");
        if (got == 0) break;
        bytes_read += got;
        s.next_in = input;
        s.avail_in = static_cast<unsigned>(got);

        while (s.avail_in > 0 || inside_stream) {
            if (ended) {
                bz.restart();  // bytes after the end of a stream begin the next one
                ended = false;
            }
            s.next_out = output;
            s.avail_out = sizeof output;
            int const result = BZ2_bzDecompress(&s);
            if (result == BZ_MEM_ERROR) throw std::bad_alloc();
            if (result != BZ_OK && result != BZ_STREAM_END) throw bzip2_error(result);
            std::size_t const produced = sizeof output - s.avail_out;
            deliver(sink, output, produced);
            if (result == BZ_STREAM_END) {
                inside_stream = false;
                ended = true;
                continue;
            }
            inside_stream = true;
            if (s.avail_in == 0 && produced < sizeof output) break;  // wants more input
        }
    }
    if (inside_stream) throw bzip2_error(BZ_UNEXPECTED_EOF);
    return bytes_read;
}
