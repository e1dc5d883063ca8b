// CRC-32 as zlib computes it.
#include "text/crc32.h"

#include <gtest/gtest.h>

#include <string>

// Checks the CRC-32 in three ways: against fixed values, in two pieces through crc32_accumulator,
// and against a slow bitwise loop. The fixed values anchor the result, while the loop covers
// lengths and start addresses that a table could not. Data may hold zero bytes, so sizes are
// passed explicitly.
TEST(crc32, known_values) {
    struct row {
        std::string data;
        std::uint32_t crc;
    };
    row const rows[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {std::string(1, '\0'), 0xD202EF8Du},
        {std::string(32, '\xFF'), 0xFF6CAB0Bu},
    };
    for (auto const& r : rows) EXPECT_EQ(crc32_of(r.data.data(), r.data.size()), r.crc) << r.data;
}

TEST(crc32, pieces_give_the_crc_of_the_whole) {
    std::string const text = "The quick brown fox jumps over the lazy dog";
    // The first and last split leave one piece empty, and an empty update must not change the
    // value.
    for (std::size_t split = 0; split <= text.size(); ++split) {
        crc32_accumulator crc;
        crc.update(text.data(), split);
        crc.update(text.data() + split, text.size() - split);
        EXPECT_EQ(crc.value(), 0x414FA339u) << split;
    }
}

TEST(crc32, every_length_and_alignment_matches_one_byte_at_a_time) {
    // The plain bitwise definition, for comparison.
    auto bitwise = [](unsigned char const* data, std::size_t size) {
        // Starting from all ones and inverting at the end cancel out for no data, which gives 0.
        std::uint32_t c = 0xFFFFFFFFu;
        for (std::size_t i = 0; i < size; ++i) {
            c ^= data[i];
            // The lowest bit leaves first, so the polynomial is used in its reflected form.
            for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        return c ^ 0xFFFFFFFFu;
    };
    unsigned char bytes[80];
    // 37 is odd, so the 80 bytes all differ; i = 7 gives 270, stored as 14.
    for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(i * 37 + 11);
    // Eight offsets cover every start position within an eight-byte word.
    for (std::size_t offset = 0; offset < 8; ++offset)
        for (std::size_t size = 0; size + offset <= sizeof bytes; ++size)
            EXPECT_EQ(crc32_of(bytes + offset, size), bitwise(bytes + offset, size)) << offset << " " << size;
}
