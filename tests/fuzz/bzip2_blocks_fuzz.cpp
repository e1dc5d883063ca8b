// Fuzz target of the block splitter: any bytes, read from any bit, give the
// signatures that a scan bit by bit finds, in order; every cut between two of
// them wraps into a stream that libbzip2 takes without a crash; and the
// parallel decoding of the bytes gives what one libbzip2 stream gives, the
// same success or failure and, on success, the same output, on one thread
// and on three. On failure only what libbzip2 reports can be compared: where
// it finds a block's runs corrupt it returns without counting the bytes it
// had written in that call, so the output counted depends on how much room
// each call had. One stream given all the room counts a start of the
// parallel decoding's output (which calls libbzip2 with 4096 bytes of room),
// and one given exactly that output's room decodes it whole.
#include "bzip2/bzip2_blocks.h"
#include "bzip2/bzip2_stream.h"

#include "fuzz_support.h"

#include <bzlib.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

using fuzz::check;

namespace {

class collecting_sink final : public byte_sink {
public:
    std::size_t write(char const* data, std::size_t size) override {
        bytes.append(data, size);
        return size;
    }
    std::string bytes;
};

// The output, whether the whole input decoded (streams one after another),
// and whether the output filled the buffer.
struct reference {
    std::string output;
    bool complete;
    bool full;
};

// One libbzip2 stream after another, with room for `room` bytes of output.
reference serial(std::string const& in, std::size_t room) {
    std::string out(room, '\0');
    bz_stream s{};
    s.next_in = const_cast<char*>(in.data());
    s.avail_in = static_cast<unsigned>(in.size());
    s.next_out = out.data();
    s.avail_out = static_cast<unsigned>(out.size());
    int status = BZ_STREAM_END;
    while (status == BZ_STREAM_END && s.avail_in > 0 && s.avail_out > 0) {
        BZ2_bzDecompressInit(&s, 0, 0);
        do status = BZ2_bzDecompress(&s);
        while (status == BZ_OK && s.avail_in > 0 && s.avail_out > 0);
        BZ2_bzDecompressEnd(&s);
    }
    bool const full = s.avail_out == 0;
    out.resize(out.size() - s.avail_out);
    return {out, status == BZ_STREAM_END && s.avail_in == 0, full};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    std::uint64_t const from = data[0] % 64;
    ++data;
    --size;

    std::vector<bzip2_mark> marks;
    find_bzip2_marks(data, size, from, marks);
    std::vector<bzip2_mark> expected;
    for (std::uint64_t bit = from; bit + 48 <= size * 8; ++bit) {
        std::uint64_t const v = read_bits(data, bit, 48);
        if (v == bzip2_block_signature) expected.push_back({bit, false});
        if (v == bzip2_end_signature) expected.push_back({bit, true});
    }
    check(marks == expected);

    for (std::size_t i = 0; i + 1 < marks.size(); ++i) {
        std::vector<unsigned char> const wrapped = wrap_bzip2_block(data, marks[i].bit, marks[i + 1].bit, 9, true);
        std::string out(1 << 16, '\0');
        unsigned length = static_cast<unsigned>(out.size());
        BZ2_bzBuffToBuffDecompress(out.data(), &length,
                                   reinterpret_cast<char*>(const_cast<unsigned char*>(wrapped.data())),
                                   static_cast<unsigned>(wrapped.size()), 0, 0);
    }

    std::string const input(reinterpret_cast<char const*>(data), size);
    reference const expected_result = serial(input, std::size_t{1} << 22);
    if (expected_result.full) return 0;  // nothing known beyond it
    for (unsigned threads : {1u, 3u}) {
        std::istringstream in(input);
        collecting_sink sink;
        bzip2_decode_options options;
        options.threads = threads;
        bool ok = true;
        try {
            copy_decompressed(in, sink, options);
        } catch (std::exception const&) {
            ok = false;
        }
        check(ok == expected_result.complete);
        if (ok) {
            check(sink.bytes == expected_result.output);
        } else {
            check(sink.bytes.compare(0, expected_result.output.size(), expected_result.output) == 0);
            reference const with_room = serial(input, sink.bytes.size());
            check(with_room.output == sink.bytes);
        }
    }
    return 0;
}
