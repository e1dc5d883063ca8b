// bzip2 streams written symbol by symbol, shaped as no compressor shapes
// them, for the decoder's worst cases. Every block has all 256 byte values
// in use, two equal code tables and codes of one length, so that its data
// holds the symbols bit for bit: with 8-bit codes a symbol below 254 is
// written as the byte of its own number, and a block can spell any bytes,
// block signatures among them; with 20-bit codes, the longest that bzip2
// has, a block takes the most compressed bytes that its output allows.
#pragma once

#include "bzip2/bit_writer.h"

#include <bzlib.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// bzip2's own CRC-32: not reflected, polynomial 0x04C11DB7.
inline std::uint32_t bzip2_crc(std::string const& bytes) {
    static std::array<std::uint32_t, 256> const table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i << 24;
            for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) crc = (crc << 8) ^ table[(crc >> 24) ^ b];
    return ~crc;
}

struct crafted_bzip2 {
    std::string compressed;
    std::string decompressed;  // as libbzip2 decodes it
};

namespace crafted_detail {


constexpr unsigned alphabet = 258;  // runs A and B, 255 list positions, end of block
constexpr unsigned end_of_block = 257;

// The code of `symbol`: with 8-bit codes, 0 to 253 are their own byte and
// the last four take the 9-bit codes left over (canonical order).
inline std::pair<std::uint32_t, unsigned> code_of(unsigned symbol, unsigned code_bits) {
    if (code_bits == 20) return {symbol, 20};
    if (symbol < 254) return {symbol, 8};
    return {508 + (symbol - 254), 9};
}

inline void put_block(bit_writer& out, std::string const& symbols, std::uint32_t crc, unsigned code_bits) {
    out.put(0x314159265359, 48);
    out.put(crc, 32);
    out.put(0, 1);   // not randomised
    out.put(0, 24);  // the original string is the first rotation
    out.put(0xFFFF, 16);
    for (int group = 0; group < 16; ++group) out.put(0xFFFF, 16);
    unsigned const selectors = static_cast<unsigned>((symbols.size() + 1 + 49) / 50);
    out.put(2, 3);
    out.put(selectors, 15);
    for (unsigned i = 0; i < selectors; ++i) out.put(0, 1);  // table 0 throughout
    for (int table = 0; table < 2; ++table) {
        unsigned length = code_of(0, code_bits).second;
        out.put(length, 5);
        for (unsigned symbol = 0; symbol < alphabet; ++symbol) {
            for (; length < code_of(symbol, code_bits).second; ++length) out.put(2, 2);
            out.put(0, 1);
        }
    }
    for (unsigned char symbol : symbols) {
        auto const [code, bits] = code_of(symbol, code_bits);
        out.put(code, bits);
    }
    auto const [code, bits] = code_of(end_of_block, code_bits);
    out.put(code, bits);
}

inline std::string write_stream(std::vector<std::string> const& blocks, std::vector<std::uint32_t> const& crcs,
                                unsigned code_bits, int level) {
    std::vector<unsigned char> bytes;
    bit_writer out(bytes);
    out.put(0x425A68, 24);  // "BZh"
    out.put('0' + level, 8);
    std::uint32_t combined = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        put_block(out, blocks[i], crcs[i], code_bits);
        combined = ((combined << 1) | (combined >> 31)) ^ crcs[i];
    }
    out.put(0x177245385090, 48);
    out.put(combined, 32);
    out.flush();
    return {bytes.begin(), bytes.end()};
}

// What libbzip2 gives of `stream` up to its first error: all of a block
// whose CRC is wrong, since the CRC is checked after the block's output.
inline std::string decoded_output(std::string const& stream) {
    bz_stream s{};
    if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK) throw std::runtime_error("libbzip2 does not start");
    s.next_in = const_cast<char*>(stream.data());
    s.avail_in = static_cast<unsigned>(stream.size());
    std::string output;
    std::string piece(1 << 20, '\0');
    int status = BZ_OK;
    while (status == BZ_OK) {
        s.next_out = piece.data();
        s.avail_out = static_cast<unsigned>(piece.size());
        status = BZ2_bzDecompress(&s);
        output.append(piece.data(), piece.size() - s.avail_out);
        if (status == BZ_OK && s.avail_in == 0 && s.avail_out > 0) break;
    }
    BZ2_bzDecompressEnd(&s);
    return output;
}

}  // namespace crafted_detail

// One stream of block size `level` (1 to 9) with a block for each string of
// `blocks`: its symbols, each from 2 to 253 (a position in bzip2's
// move-to-front list), at most level x 100,000 - 1 of them. `code_bits` is
// 8 or 20. Each block's CRC is that of what libbzip2 decodes it to.
inline crafted_bzip2 craft_bzip2(std::vector<std::string> const& blocks, unsigned code_bits, int level) {
    crafted_bzip2 result;
    std::vector<std::uint32_t> crcs;
    std::string output;
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (i == 0 || blocks[i] != blocks[i - 1]) {  // a block repeated decodes as before
            for (unsigned char symbol : blocks[i])
                if (symbol < 2 || symbol > 253) throw std::invalid_argument("a symbol outside 2 to 253");
            output = crafted_detail::decoded_output(crafted_detail::write_stream({blocks[i]}, {0}, code_bits, level));
            crc = bzip2_crc(output);
        }
        crcs.push_back(crc);
        result.decompressed += output;
    }
    result.compressed = crafted_detail::write_stream(blocks, crcs, code_bits, level);
    return result;
}

// A stream of about `bytes` compressed bytes, in blocks as large as
// `level` allows, whose data repeats the block signature's six bytes and
// one more: a false signature every seven bytes.
inline crafted_bzip2 false_signatures_bzip2(std::size_t bytes, int level) {
    std::string const pattern = "\x31\x41\x59\x26\x53\x59\x02";
    std::size_t const per_block = std::size_t(level) * 100000 - 1;
    std::vector<std::string> blocks;
    for (std::size_t left = bytes; left > 0;) {
        std::size_t const size = left < per_block ? left : per_block;
        std::string block;
        while (block.size() < size) block += pattern;
        block.resize(size);
        blocks.push_back(std::move(block));
        left -= size;
    }
    return craft_bzip2(blocks, 8, level);
}
