// The bzip2 side of the payload: decompression of a byte stream into a sink,
// fed incrementally in blocks of 4096 bytes, and compression for the maker's
// tool and the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <system_error>

// Receives decompressed bytes. Returns how many it consumed; it is called
// again with the rest until the whole block is consumed.
class byte_sink {
public:
    virtual std::size_t write(char const* data, std::size_t size) = 0;

protected:
    ~byte_sink() = default;
};

// Corrupt or truncated compressed data: code 6 of the "compress" category,
// with libbzip2's own return code for the message.
class bzip2_error : public std::system_error {
public:
    explicit bzip2_error(int bzip2_code);
    int bzip2_code() const noexcept { return bzip2_code_; }

private:
    int bzip2_code_;
};

inline constexpr std::size_t bzip2_block_bytes = 4096;

// Reads `source` from its current position in blocks of 4096 bytes until it is
// exhausted, decompresses it with libbzip2 in normal mode and hands the output
// to `sink` in blocks of at most 4096 bytes. Concatenated bzip2 streams are
// read one after the other, as bzip2 itself does. Returns the number of bytes
// read from `source`. Throws bzip2_error for corrupt data and for input that
// ends inside a stream, std::ios_base::failure when `source` goes bad.
std::uint64_t copy_decompressed(std::istream& source, byte_sink& sink);

// Compresses what is written to it into one bzip2 stream that goes to `out`.
class bzip2_compressor {
public:
    // `block_size` 1 to 9: blocks of 100,000 to 900,000 bytes (9 is bzip2's default).
    explicit bzip2_compressor(std::ostream& out, int block_size = 9);
    ~bzip2_compressor();
    bzip2_compressor(bzip2_compressor const&) = delete;
    bzip2_compressor& operator=(bzip2_compressor const&) = delete;

    void write(void const* data, std::size_t size);
    // Ends the stream; nothing may be written afterwards.
    void finish();

private:
    struct state;
    void run(int action);

    std::ostream& out_;
    std::unique_ptr<state> state_;
};
