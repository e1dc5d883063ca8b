// Decompression of the payload stream in blocks.
#include "bzip2/bzip2_stream.h"
#include "bzip2/compress_error.h"
#include "support/payload_maker.h"

#include <bzlib.h>

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Keeps what it receives, taking at most `limit` bytes per call.
class collecting_sink final : public byte_sink {
public:
    // The default is the largest std::size_t, so std::min in write() never cuts a block unless a
    // test sets a limit.
    explicit collecting_sink(std::size_t limit = ~std::size_t{0}) : limit_(limit) {}
    std::size_t write(char const* data, std::size_t size) override {
        // Noted before the cut, so this is the size offered and not the size taken; the bound
        // checked in decompress() applies to the offer.
        largest_block = std::max(largest_block, size);
        std::size_t const take = std::min(size, limit_);
        bytes.append(data, take);
        // A return below `size` tells the caller that the rest was not taken and has to be offered
        // again.
        return take;
    }
    std::string bytes;
    std::size_t largest_block = 0;

private:
    std::size_t limit_;
};

struct outcome {
    std::string output;
    std::uint64_t read = 0;
    int bzip2_code = 0;  // 0: no error
};

// Turns a bzip2_error into a code in the result, so that tests can compare failures as values. Any
// other exception passes through and fails the test. After an error `read` is still 0, because the
// assignment never took place.
outcome decompress(std::string const& compressed, std::size_t sink_limit = ~std::size_t{0}) {
    std::istringstream in(compressed);
    collecting_sink sink(sink_limit);
    outcome result;
    try {
        result.read = copy_decompressed(in, sink);
    } catch (bzip2_error const& e) {
        EXPECT_EQ(e.code(), compress_errc::bzip2_error);
        result.bzip2_code = e.bzip2_code();
    }
    // Copied outside the try block, so the output also holds what reached the sink before an
    // error.
    result.output = sink.bytes;
    EXPECT_LE(sink.largest_block, bzip2_block_bytes);
    return result;
}

// The numbered lines alone come to 208,890 bytes: 120,000 for the fixed characters and 88,890
// digits. The noise follows them as data that compresses badly.
std::string const text = [] {
    std::string t;
    for (int i = 0; i < 20000; ++i) t += "line " + std::to_string(i) + "\n";
    return t + noise(50000);
}();

}  // namespace

TEST(bzip2_stream, round_trip_in_blocks_of_4096) {
    // The smallest and largest block size bzip2 accepts, counted in units of 100,000 bytes.
    for (int block_size : {1, 9}) {
        std::string const compressed = bzip2_compress(text, block_size);
        outcome const result = decompress(compressed);
        EXPECT_EQ(result.bzip2_code, 0);
        EXPECT_EQ(result.read, compressed.size());
        // EXPECT_EQ would print both long strings when they differ.
        EXPECT_TRUE(result.output == text);
    }
}

TEST(bzip2_stream, a_sink_that_takes_little_at_a_time_gets_everything) {
    outcome const result = decompress(bzip2_compress(text), 1000);
    EXPECT_EQ(result.bzip2_code, 0);
    EXPECT_TRUE(result.output == text);
}

TEST(bzip2_stream, concatenated_streams_are_read_one_after_the_other) {
    // Each call gives a complete stream with its own header and end, so decoding has to start
    // afresh in the middle of the input.
    outcome const result = decompress(bzip2_compress("first ") + bzip2_compress("second"));
    EXPECT_EQ(result.bzip2_code, 0);
    EXPECT_EQ(result.output, "first second");
}

TEST(bzip2_stream, damaged_data_is_a_bzip2_error) {
    std::string const compressed = bzip2_compress(text);
    std::string flipped = compressed;
    // Flipping one bit always changes the byte, but which error follows depends on the place it
    // hits, so only a nonzero code is expected.
    flipped[flipped.size() / 2] ^= 0x10;
    EXPECT_NE(decompress(flipped).bzip2_code, 0);
    // With only the last byte gone, the fault shows at the very end of the stream.
    EXPECT_EQ(decompress(compressed.substr(0, compressed.size() - 1)).bzip2_code, BZ_UNEXPECTED_EOF);
    EXPECT_EQ(decompress(compressed.substr(0, 100)).bzip2_code, BZ_UNEXPECTED_EOF);
    // Bytes after a complete stream are taken for the header of another one, so they are an error
    // and are not ignored.
    EXPECT_EQ(decompress(compressed + "garbage").bzip2_code, BZ_DATA_ERROR_MAGIC);
    EXPECT_EQ(decompress("not bzip2 at all").bzip2_code, BZ_DATA_ERROR_MAGIC);
}

TEST(bzip2_stream, no_input_decompresses_to_nothing) {
    outcome const result = decompress("");
    EXPECT_EQ(result.bzip2_code, 0);
    EXPECT_EQ(result.read, 0u);
    EXPECT_TRUE(result.output.empty());
}

TEST(bzip2_stream, reading_starts_at_the_current_position) {
    std::string const compressed = bzip2_compress("payload");
    std::istringstream in("prefix" + compressed);
    // Skips the six characters of "prefix"; the count returned below must not include them.
    in.seekg(6);
    collecting_sink sink;
    EXPECT_EQ(copy_decompressed(in, sink), compressed.size());
    EXPECT_EQ(sink.bytes, "payload");
}
