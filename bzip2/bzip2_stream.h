// The bzip2 side of the payload: decompression of a byte stream into a sink,
// its blocks decoded in parallel, and compression for the maker's
// tool and the tests.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <exception>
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

// How copy_decompressed spreads its work.
struct bzip2_decode_options {
    // Threads that decode blocks; 0: one per processor core. Never more
    // than bzip2_max_threads (bzip2/bzip2_limits.h).
    unsigned threads = 0;
    // Decoding threads below normal priority, for work done ahead of need.
    bool background = false;
    // Checked between blocks and while a block decodes; once set, the
    // decoding stops with bzip2_cancelled.
    std::atomic<bool> const* cancelled = nullptr;
    // A block whose output is larger (only runs of one byte make it so) is
    // decoded a second time, straight into the sink, when its turn comes.
    // With many threads the limit is lower, so that the blocks in flight
    // keep within bzip2_max_held_bytes.
    std::size_t block_output_limit = std::size_t{8} << 20;
    // When given: the most bytes the reader held at once, compressed input
    // and decoded blocks, those decoding ahead too (bzip2_held_bytes.h);
    // never more than bzip2_max_held_bytes. Raised, never lowered.
    std::size_t* peak_held_bytes = nullptr;
    // When given: increased by the number of times a block, or what may be
    // one, went to libbzip2 to decode, ahead on a worker or on the calling
    // thread.
    std::size_t* block_decodes = nullptr;
};

class bzip2_cancelled : public std::exception {
public:
    char const* what() const noexcept override { return "bzip2 decoding cancelled"; }
};

// Reads `source` from its current position until it is exhausted and
// decompresses it as libbzip2 would in normal mode, its blocks on several
// threads at once, and hands the output in order to `sink`, in blocks of at
// most 4096 bytes, on the calling thread. Concatenated bzip2 streams are
// read one after the other, as bzip2 itself does. Returns the number of
// bytes read from `source`. Throws bzip2_error for corrupt data and for input
// that ends inside a stream (the output of the blocks before the damage, and
// what libbzip2 gives of the damaged one, has reached the sink),
// std::ios_base::failure when `source` goes bad. Memory does not grow with
// the size of the data: a few blocks per thread are held at a time. Time
// grows with the size of the data alone, however many false signatures its
// blocks hold.
std::uint64_t copy_decompressed(std::istream& source, byte_sink& sink, bzip2_decode_options const& options = {});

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
