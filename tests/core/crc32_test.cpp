// CRC-32 as zlib computes it.
#include "install/crc32.h"

#include <gtest/gtest.h>

#include <string>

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
    for (std::size_t split = 0; split <= text.size(); ++split) {
        crc32_accumulator crc;
        crc.update(text.data(), split);
        crc.update(text.data() + split, text.size() - split);
        EXPECT_EQ(crc.value(), 0x414FA339u) << split;
    }
}
