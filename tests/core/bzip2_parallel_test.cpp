// The block structure of bzip2 streams and their decoding on several
// threads: the same bytes, in the same order and pieces, and the same errors
// as one libbzip2 stream gives.
#include "bzip2/bzip2_blocks.h"
#include "bzip2/bzip2_held_bytes.h"
#include "bzip2/bzip2_limits.h"
#include "bzip2/bzip2_stream.h"
#include "bzip2/compress_error.h"
#include "support/crafted_bzip2.h"
#include "support/payload_maker.h"
#include "winsys/worker_threads.h"

#include <bzlib.h>

#include <gtest/gtest.h>

#include <climits>
#include <sstream>

namespace {

class collecting_sink final : public byte_sink {
public:
    std::size_t write(char const* data, std::size_t size) override {
        largest_piece = std::max(largest_piece, size);
        bytes.append(data, size);
        return size;
    }
    std::string bytes;
    std::size_t largest_piece = 0;
};

struct outcome {
    std::string output;
    int bzip2_code = 0;  // 0: no error
    std::size_t peak_held = 0;
    std::size_t block_decodes = 0;
};

outcome decode(std::string const& compressed, unsigned threads, std::size_t output_limit = std::size_t{8} << 20) {
    std::istringstream in(compressed);
    collecting_sink sink;
    outcome result;
    bzip2_decode_options options;
    options.threads = threads;
    options.block_output_limit = output_limit;
    options.peak_held_bytes = &result.peak_held;
    options.block_decodes = &result.block_decodes;
    try {
        EXPECT_EQ(copy_decompressed(in, sink, options), compressed.size());
    } catch (bzip2_error const& e) {
        EXPECT_EQ(e.code(), compress_errc::bzip2_error);
        result.bzip2_code = e.bzip2_code();
    }
    EXPECT_LE(sink.largest_piece, bzip2_block_bytes);
    result.output = std::move(sink.bytes);
    return result;
}

// libbzip2 alone, all input in one call, streams one after the other as
// bzip2 reads them: the reference for output and errors.
outcome decode_serially(std::string const& compressed) {
    outcome result;
    std::string out(std::size_t{8} << 20, '\0');
    bz_stream s{};
    s.next_in = const_cast<char*>(compressed.data());
    s.avail_in = static_cast<unsigned>(compressed.size());
    s.next_out = out.data();
    s.avail_out = static_cast<unsigned>(out.size());
    int status = BZ_STREAM_END;
    while (status == BZ_STREAM_END && s.avail_in > 0) {
        BZ2_bzDecompressInit(&s, 0, 0);
        do status = BZ2_bzDecompress(&s);
        while (status == BZ_OK && s.avail_in > 0);
        BZ2_bzDecompressEnd(&s);
    }
    if (status == BZ_OK) status = BZ_UNEXPECTED_EOF;
    result.bzip2_code = status == BZ_STREAM_END ? 0 : status;
    out.resize(out.size() - s.avail_out);
    result.output = out;
    return result;
}

// Text, noise and runs: blocks that compress well, badly and very well.
std::string mixed(std::size_t size, std::uint32_t seed) {
    std::string bytes;
    for (std::uint32_t i = 0; bytes.size() < size; ++i) {
        bytes += "record " + std::to_string(i * seed) + " of the payload\n";
        if (i % 500 == 0) bytes += noise(20000, seed + i);
        if (i % 777 == 0) bytes += std::string(3000, char('A' + i % 26));
    }
    bytes.resize(size);
    return bytes;
}

std::vector<bzip2_mark> marks_of(std::string const& compressed) {
    std::vector<bzip2_mark> marks;
    find_bzip2_marks(reinterpret_cast<unsigned char const*>(compressed.data()), compressed.size(), 0, marks);
    return marks;
}

// One block of 899,981 bytes (all that block size 9 holds) whose header
// carries the block signature 22 bits into its CRC: the CRC's last 10 bits,
// the randomisation bit, the BWT origin (the number of rotations smaller than
// the block: every byte below 'b' in it) and the first 13 bits of the map of
// used byte groups spell 0x314159265359. Ten bytes of the filler are chosen
// so that the CRC ends as needed; the rest of the data follows in a second
// block.
std::string block_with_false_signature() {
    std::uint64_t const s = bzip2_block_signature;
    std::uint32_t const origin = static_cast<std::uint32_t>((s >> 13) & 0xFFFFFF);
    std::uint32_t const crc_tail = static_cast<std::uint32_t>(s >> 38);  // 10 bits
    std::string block = "b";
    // Smaller than the block's first byte, without runs of four (which
    // bzip2 would shorten before sorting).
    std::string const smaller = "\x01\x31\x41";
    for (std::uint32_t i = 0; i + smaller.size() < origin; ++i) block += (i % 2) ? '`' : 'a';
    block += smaller + "\x81\x91\xC1";  // the byte groups 0, 3, 4, 6, 8, 9 and 12 are used
    std::size_t const filler_start = block.size();
    for (std::size_t i = 0; block.size() < 899981; ++i) block += (i % 2) ? 'd' : 'c';
    // A 'c' becoming 'e' changes the CRC by a fixed amount (CRCs are affine).
    std::uint32_t const base = bzip2_crc(block);
    std::vector<std::uint32_t> change;
    for (int k = 0; k < 16; ++k) {
        std::string changed = block;
        changed[filler_start + 2 * k] = 'e';
        change.push_back(bzip2_crc(changed) ^ base);
    }
    for (std::uint32_t subset = 0; subset < (1u << 16); ++subset) {
        std::uint32_t crc = base;
        for (int k = 0; k < 16; ++k)
            if (subset & (1u << k)) crc ^= change[k];
        if ((crc & 0x3FF) != crc_tail) continue;
        for (int k = 0; k < 16; ++k)
            if (subset & (1u << k)) block[filler_start + 2 * k] = 'e';
        return block;
    }
    ADD_FAILURE() << "no filler gives the CRC";
    return block;
}

// Each named stream fails on one thread and on two, and what reached the
// sink before the error is what one libbzip2 stream gives.
void expect_failures_as_one_stream(std::vector<std::pair<std::string, std::string>> const& cases) {
    for (auto const& [name, bytes] : cases) {
        outcome const expected = decode_serially(bytes);
        ASSERT_NE(expected.bzip2_code, 0) << name;
        for (unsigned threads : {1u, 2u}) {
            outcome const result = decode(bytes, threads);
            EXPECT_NE(result.bzip2_code, 0) << name << ' ' << threads;
            EXPECT_TRUE(result.output == expected.output)
                << name << ' ' << threads << ": " << result.output.size() << " bytes, not " << expected.output.size();
        }
    }
}

}  // namespace

TEST(bzip2_blocks, signatures_are_found_at_every_bit_offset_and_across_reads) {
    for (unsigned offset = 0; offset < 8; ++offset) {
        // A signature of each kind at `offset` bits into byte 3 and byte 20.
        std::vector<unsigned char> data(40, 0);
        auto put = [&](std::uint64_t bit, std::uint64_t value) {
            for (unsigned i = 0; i < 48; ++i)
                if (value >> (47 - i) & 1) data[(bit + i) / 8] |= std::uint8_t(0x80 >> ((bit + i) % 8));
        };
        put(24 + offset, bzip2_block_signature);
        put(160 + offset, bzip2_end_signature);
        std::vector<bzip2_mark> marks;
        find_bzip2_marks(data.data(), data.size(), 0, marks);
        EXPECT_EQ(marks, (std::vector<bzip2_mark>{{24 + offset, false}, {160 + offset, true}})) << offset;
        marks.clear();
        find_bzip2_marks(data.data(), data.size(), 25 + offset, marks);  // from just after the first
        EXPECT_EQ(marks, (std::vector<bzip2_mark>{{160 + offset, true}})) << offset;
        marks.clear();
        find_bzip2_marks(data.data(), 25, 0, marks);  // the second is cut off
        EXPECT_EQ(marks, (std::vector<bzip2_mark>{{24 + offset, false}})) << offset;
    }
}

TEST(bzip2_blocks, every_block_of_a_stream_decodes_as_a_stream_of_its_own) {
    std::string const data = mixed(700000, 3);
    std::string const compressed = bzip2_compress(data, 1);
    auto const* bytes = reinterpret_cast<unsigned char const*>(compressed.data());
    std::vector<bzip2_mark> const marks = marks_of(compressed);
    ASSERT_GE(marks.size(), 8u);
    EXPECT_EQ(marks.front().bit, 32u);
    EXPECT_TRUE(marks.back().end);
    std::string joined;
    for (std::size_t i = 0; i + 1 < marks.size(); ++i) {
        std::vector<unsigned char> const wrapped = wrap_bzip2_block(bytes, marks[i].bit, marks[i + 1].bit, 1, true);
        outcome const block = decode_serially(std::string(wrapped.begin(), wrapped.end()));
        ASSERT_EQ(block.bzip2_code, 0) << i;
        joined += block.output;
    }
    EXPECT_EQ(joined, data);
}

TEST(bzip2_parallel, round_trips_over_every_block_size_and_thread_count) {
    std::string const data = mixed(1300000, 7);
    for (int level = 1; level <= 9; ++level) {
        std::string const compressed = bzip2_compress(data, level);
        for (unsigned threads : {1u, 2u, 5u}) {
            outcome const result = decode(compressed, threads);
            EXPECT_EQ(result.bzip2_code, 0) << level << ' ' << threads;
            EXPECT_TRUE(result.output == data) << level << ' ' << threads;
        }
    }
}

TEST(bzip2_parallel, small_empty_concatenated_and_run_length_heavy_streams) {
    std::string const runs = std::string(3000000, 'x') + mixed(200000, 5) + std::string(2000000, '\0');
    struct case_ {
        std::string name;
        std::string data;
        std::string compressed;
    };
    std::vector<case_> const cases{
        {"empty", "", bzip2_compress("")},
        {"one byte", "x", bzip2_compress("x")},
        {"concatenated", "first " + mixed(300000, 2), bzip2_compress("first ") + bzip2_compress(mixed(300000, 2), 1)},
        {"runs beyond the output limit", runs, bzip2_compress(runs, 2)},
    };
    for (auto const& c : cases)
        for (unsigned threads : {1u, 3u}) {
            outcome const result = decode(c.compressed, threads, 1 << 20);
            EXPECT_EQ(result.bzip2_code, 0) << c.name;
            EXPECT_TRUE(result.output == c.data) << c.name << ' ' << threads;
        }
    EXPECT_EQ(decode("", 2).output, "");
}

TEST(bzip2_parallel, a_signature_inside_a_block_is_passed_over) {
    std::string const data = block_with_false_signature() + mixed(300000, 9);
    std::string const compressed = bzip2_compress(data, 9);
    std::vector<bzip2_mark> const marks = marks_of(compressed);
    // The real signature at bit 32 and the false one 22 bits into its CRC.
    ASSERT_GE(marks.size(), 3u);
    EXPECT_EQ(marks[0], (bzip2_mark{32, false}));
    EXPECT_EQ(marks[1], (bzip2_mark{32 + 48 + 22, false}));
    for (unsigned threads : {1u, 2u, 4u}) {
        outcome const result = decode(compressed, threads);
        EXPECT_EQ(result.bzip2_code, 0) << threads;
        EXPECT_TRUE(result.output == data) << threads;
    }
}

TEST(bzip2_parallel, damaged_streams_fail_as_one_libbzip2_stream_does) {
    std::string const data = mixed(900000, 11);
    std::string const compressed = bzip2_compress(data, 2);
    std::vector<bzip2_mark> const marks = marks_of(compressed);
    ASSERT_GE(marks.size(), 5u);
    auto flipped = [&](std::uint64_t bit) {
        std::string bytes = compressed;
        bytes[bit / 8] = static_cast<char>(bytes[bit / 8] ^ (0x80 >> (bit % 8)));
        return bytes;
    };
    std::uint64_t const third = marks[2].bit;
    std::vector<std::pair<std::string, std::string>> const cases{
        {"a bit of a block's data", flipped(third + 5000)},
        {"a bit of a block's CRC", flipped(third + 60)},
        {"a bit of a block's signature", flipped(third + 10)},
        {"a bit of the end signature", flipped(marks.back().bit + 3)},
        {"a bit of the stream's CRC", flipped(marks.back().bit + 60)},
        {"a bit of the header", flipped(20)},
        {"cut inside a block", compressed.substr(0, third / 8 + 3000)},
        {"cut at a block's start", compressed.substr(0, third / 8)},
        {"cut in the stream's CRC", compressed.substr(0, compressed.size() - 2)},
        {"cut in the header", compressed.substr(0, 2)},
        {"garbage after the end", compressed + "garbage"},
        {"not bzip2 data", "not bzip2 at all"},
    };
    expect_failures_as_one_stream(cases);
}

TEST(bzip2_parallel, memory_held_does_not_grow_with_the_stream) {
    std::string const block_data = mixed(2000000, 13);
    std::string const small = bzip2_compress(block_data + block_data, 1);
    std::string large_data;
    for (int i = 0; i < 6; ++i) large_data += block_data;
    std::string const large = bzip2_compress(large_data, 1);
    for (unsigned threads : {1u, 2u}) {
        outcome const a = decode(small, threads);
        outcome const b = decode(large, threads);
        ASSERT_EQ(a.bzip2_code, 0);
        ASSERT_EQ(b.bzip2_code, 0);
        EXPECT_GT(a.peak_held, 0u);
        // A few blocks per thread and a few pieces of input, whatever the length.
        EXPECT_LT(b.peak_held, a.peak_held + 300 * 1024) << threads;
        EXPECT_LT(b.peak_held, large.size() / 3) << threads << ": " << large.size() << " bytes compressed";
    }
}

TEST(bzip2_parallel, a_cancelled_decoding_stops) {
    std::string const compressed = bzip2_compress(mixed(2000000, 17), 1);
    std::atomic<bool> cancelled{true};
    bzip2_decode_options options;
    options.cancelled = &cancelled;
    std::istringstream in(compressed);
    collecting_sink sink;
    EXPECT_THROW(copy_decompressed(in, sink, options), bzip2_cancelled);
    EXPECT_EQ(sink.bytes.size(), 0u);
}

TEST(bzip2_parallel, false_signatures_cost_a_few_decodings_per_block_however_many) {
    // Blocks of 100,000 symbols with a false signature every seven bytes:
    // each block is one decoding ahead, the blocks handed out ahead from its
    // false signatures, a few cuts and libbzip2's search for its end.
    for (std::size_t const blocks : {3u, 12u}) {
        crafted_bzip2 const crafted = false_signatures_bzip2(blocks * 99999, 1);
        std::size_t const signatures = marks_of(crafted.compressed).size();
        ASSERT_GT(signatures, 14000 * blocks);
        outcome const expected = decode_serially(crafted.compressed);
        ASSERT_EQ(expected.bzip2_code, 0);
        ASSERT_EQ(expected.output, crafted.decompressed);
        for (unsigned threads : {1u, 3u}) {
            outcome const result = decode(crafted.compressed, threads);
            EXPECT_EQ(result.bzip2_code, 0) << blocks << ' ' << threads;
            EXPECT_TRUE(result.output == expected.output) << blocks << ' ' << threads;
            EXPECT_LE(result.block_decodes, (2 * threads + 16) * blocks + 16)
                << blocks << " blocks, " << signatures << " signatures, " << threads << " threads";
        }
    }
}

TEST(bzip2_parallel, damaged_blocks_full_of_false_signatures_fail_as_one_libbzip2_stream_does) {
    crafted_bzip2 const crafted = false_signatures_bzip2(3 * 99999, 1);
    std::string const& good = crafted.compressed;
    std::vector<bzip2_mark> const marks = marks_of(good);
    auto flipped = [&](std::uint64_t bit) {
        std::string bytes = good;
        bytes[bit / 8] = static_cast<char>(bytes[bit / 8] ^ (0x80 >> (bit % 8)));
        return bytes;
    };
    // Three blocks of about 100 kB each.
    std::uint64_t const second = good.size() / 2 * 8;  // inside the second block's data
    std::uint64_t const first_end = (good.size() / 3 - 2000) * 8;
    std::vector<std::pair<std::string, std::string>> const cases{
        {"a symbol of the second block", flipped(second)},
        {"a symbol near the end of the first block", flipped(first_end)},
        {"cut inside the second block", good.substr(0, second / 8)},
        {"the end signature", flipped(marks.back().bit + 20)},
    };
    expect_failures_as_one_stream(cases);
}

TEST(bzip2_limits, at_most_eight_decoding_threads_whatever_is_asked) {
    struct row {
        unsigned requested;
        unsigned threads;
    } const rows[] = {
        {1, 1}, {2, 2}, {7, 7}, {8, 8}, {9, 8}, {64, 8}, {UINT_MAX, 8},
        {0, std::min(kiv::busy_thread_count(), 8u)},
    };
    for (row const& r : rows) EXPECT_EQ(decoding_thread_count(r.requested), r.threads) << r.requested;
}

TEST(bzip2_held_bytes, a_count_takes_the_output_of_the_blocks_in_flight_then) {
    bzip2_held_bytes held;
    held.handed_out();
    held.handed_out();
    held.count(100);  // blocks 1 and 2 in flight
    held.taken(30);
    held.handed_out();
    held.count(10);  // blocks 2 and 3 in flight
    EXPECT_EQ(held.peak(), 130u) << "block 2 is not known yet";
    held.taken(50);
    EXPECT_EQ(held.peak(), 180u);
    held.taken(500);
    EXPECT_EQ(held.peak(), 560u);
    held.count(5);  // nothing in flight
    held.handed_out();
    held.count(1);
    held.taken(0);  // dropped unread
    EXPECT_EQ(held.peak(), 560u);
}

TEST(bzip2_parallel, the_bytes_held_stay_within_the_cap_on_many_threads) {
    // Blocks of 900,000 symbols at 20 bits each: 2.25 MB of input per block,
    // the most a block can take. Fourteen of them in flight, their input read
    // ahead and copied, would hold more than 64 MB.
    std::string symbols;
    for (std::size_t i = 0; symbols.size() < 899999; ++i) symbols += static_cast<char>(2 + i * 7919 % 241);
    crafted_bzip2 const crafted = craft_bzip2(std::vector<std::string>(14, symbols), 20, 9);
    ASSERT_GT(crafted.compressed.size(), std::size_t{30} << 20);
    outcome const result = decode(crafted.compressed, 64);
    EXPECT_EQ(result.bzip2_code, 0);
    EXPECT_TRUE(result.output == crafted.decompressed);
    EXPECT_LE(result.peak_held, bzip2_max_held_bytes);
    EXPECT_GT(result.peak_held, bzip2_max_held_bytes / 2) << "the cap, not the stream, bounds what is held";
}
