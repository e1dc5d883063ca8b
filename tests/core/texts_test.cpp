// The language table, the order in which tables are asked for a text, the
// language candidates of a string block and the walk through a block.
#include "product/languages.h"
#include "product/texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// A LANGID has the primary language in its low ten bits and the sublanguage above them. 1036 is
// 0x040C, the entry of index 0, and it is also the answer for any index outside the table; 26 is
// the first one past its end.
TEST(language_table, langids_of_every_index_and_french_outside) {
    std::uint16_t const expected[language_count] = {
        0x040C, 0x0409, 0x0407, 0x0C0A, 0x0816, 0x0413, 0x0406, 0x041F, 0x0402, 0x0418, 0x0804, 0x0410, 0x0405,
        0x0414, 0x0408, 0x0415, 0x040D, 0x042A, 0x0411, 0x040E, 0x081A, 0x0401, 0x0424, 0x0419, 0x041A, 0x0422};
    for (int i = 0; i < language_count; ++i) EXPECT_EQ(language_langid(i), expected[i]) << "index " << i;
    for (int outside : {-1, 26, 1000, INT32_MIN}) EXPECT_EQ(language_langid(outside), 1036) << outside;
}

TEST(language_table, translated_set) {
    std::uint32_t mask = 0;
    // Bit i of the mask stands for index i. The loop goes five past both ends, up to 30, so an
    // index wrongly reported as translated either fails the check below or sets a bit that the
    // expected mask lacks.
    for (int i = -5; i < language_count + 5; ++i)
        if (is_translated(i)) {
            // Has to come before the shift, since shifting by a negative count is undefined.
            ASSERT_GE(i, 0);
            mask |= 1u << i;
        }
    // French, English, German, Spanish, Portuguese, Turkish, Romanian,
    // Italian, Czech, Hungarian, Arabic, Croatian.
    EXPECT_EQ(mask, (1u << 0) | (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 7) | (1u << 9) |
                        (1u << 11) | (1u << 12) | (1u << 19) | (1u << 21) | (1u << 24));
}

// A translated language asks its own table first, then English (1), then French (0), and no table
// is asked twice: 2 gives 2, 1, 0, while 1 gives 1, 0 and 0 gives just 0. Untranslated and outside
// indices start at English.
TEST(text_language_order, translated_untranslated_and_outside_indices) {
    struct case_row {
        int index;
        std::vector<int> order;
    };
    for (auto const& row : {case_row{0, {0}}, case_row{1, {1, 0}}, case_row{2, {2, 1, 0}}, case_row{21, {21, 1, 0}},
                            case_row{12, {12, 1, 0}}, case_row{15, {1, 0}}, case_row{25, {1, 0}},
                            case_row{26, {1, 0}}, case_row{-1, {1, 0}}}) {
        EXPECT_EQ(text_language_order(row.index), row.order) << "index " << row.index;
    }
}

// Four LANGIDs are tried in order: the exact one, its primary language with the default
// sublanguage, the primary language alone, and 0x0400. For 0x0C07 that is 0x0C07, 0x0407, 0x0007,
// 0x0400. Those the block does not have are left out, and equal ones appear once.
TEST(string_language_candidates, keeps_the_existing_ones_best_first) {
    struct case_row {
        std::uint16_t langid;
        std::vector<std::uint16_t> available, expected;
        char const* why;
    };
    for (auto const& row : {
             case_row{0x0407, {0x0409, 0x0407, 0x040C}, {0x0407}, "exact language"},
             case_row{0x0C07, {0x0409, 0x0407, 0x040C}, {0x0407}, "Austrian German reads German"},
             case_row{0x0C07, {0x0007, 0x0400, 0x0C07, 0x0407}, {0x0C07, 0x0407, 0x0007, 0x0400}, "all four in order"},
             case_row{0x0807, {0x0400, 0x0007}, {0x0007, 0x0400}, "neutral sublanguage before neutral default"},
             case_row{0x0415, {0x0409, 0x040C}, {}, "no candidate: the loader's choice"},
             case_row{0x0415, {0x0400, 0x0409}, {0x0400}, "neutral default only"},
             case_row{0x0409, {0x0409}, {0x0409}, "exact and default sublanguage are one"},
             case_row{0x0801, {0x0401, 0x0409}, {0x0401}, "Arabic of Iraq reads Arabic"},
             case_row{0x0409, {}, {}, "block in no language"},
         }) {
        EXPECT_EQ(string_language_candidates(row.langid, row.available), row.expected) << row.why;
    }
}

namespace {

// A string block as the resource compiler writes it: sixteen entries of a
// 16-bit length and that many units.
std::vector<std::byte> block_of(std::vector<std::u16string> const& entries) {
    std::vector<std::byte> bytes;
    auto put = [&](char16_t unit) {
        // Low byte first, as in the resource format: "first" becomes 05 00 and then ten bytes of
        // text. The length counts 16-bit units, not bytes.
        bytes.push_back(static_cast<std::byte>(unit & 0xFF));
        bytes.push_back(static_cast<std::byte>(unit >> 8));
    };
    for (auto const& text : entries) {
        put(static_cast<char16_t>(text.size()));
        for (char16_t unit : text) put(unit);
    }
    return bytes;
}

}  // namespace

// Entries have no index, so finding one means stepping over those before it. Entry 7 starts at
// byte 24: 12 bytes for "first" with its length, and 2 for each of the six empty entries after it.
TEST(string_block_entry, finds_each_entry_of_a_full_block) {
    std::vector<std::u16string> entries(16);
    entries[0] = u"first";
    entries[7] = u"Mise \u00E0 jour";
    entries[15] = u"last";
    auto const block = block_of(entries);
    EXPECT_EQ(string_block_entry(block, 0), L"first");
    EXPECT_EQ(string_block_entry(block, 7), L"Mise \u00E0 jour");
    EXPECT_EQ(string_block_entry(block, 15), L"last");
    EXPECT_EQ(string_block_entry(block, 1), L"") << "empty entry";
    EXPECT_EQ(stored_block_entry(block, 1), std::wstring()) << "stored, but empty";
}

TEST(string_block_entry, a_hash_is_a_missing_translation) {
    auto const block = block_of({u"#", u"##", u"# ", u"a#"});
    EXPECT_EQ(string_block_entry(block, 0), L"");
    // The stored form hands out the mark as it is, so a caller can tell a "#" from an entry that
    // is empty. Only a text of exactly one "#" is turned into an empty one.
    EXPECT_EQ(stored_block_entry(block, 0), L"#");
    EXPECT_EQ(string_block_entry(block, 1), L"##");
    EXPECT_EQ(string_block_entry(block, 2), L"# ");
    EXPECT_EQ(string_block_entry(block, 3), L"a#");
}

TEST(string_block_entry, never_reads_past_the_end_of_a_short_block) {
    auto const full = block_of({u"one", u"two", u"three"});
    // Entries beyond the block's last one.
    EXPECT_EQ(stored_block_entry(full, 3), std::nullopt);
    EXPECT_EQ(stored_block_entry(full, 15), std::nullopt);
    // A block cut inside the text of its last entry, inside a length, and
    // after an odd byte: what lies beyond is not read (the sanitizers watch).
    for (std::size_t cut = 0; cut < full.size(); ++cut) {
        // A copy of exactly the cut size, so that a read past the cut leaves the allocation and a
        // sanitizer can notice it.
        std::vector<std::byte> const shorter(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
        for (unsigned entry = 0; entry < 16; ++entry) {
            auto const text = stored_block_entry(shorter, entry);
            // No text is a valid answer for an entry the cut has damaged, but a shortened or
            // shifted text is not. With a cut at 10, for example, entry 0 is whole and entry 1 has
            // its length but no text.
            if (text) {
                EXPECT_EQ(*text, (entry == 0 ? L"one" : entry == 1 ? L"two" : L"three")) << cut;
            }
        }
    }
    // A length that claims more units than the block holds.
    auto bad = block_of({u"ab"});
    // Changes the low byte of the first length from 2 to 200 units, 400 bytes where 4 are left.
    // Entry 1 cannot be found either, since the way to it leads over entry 0.
    bad[0] = std::byte{200};
    EXPECT_EQ(stored_block_entry(bad, 0), std::nullopt);
    EXPECT_EQ(stored_block_entry(bad, 1), std::nullopt);
    EXPECT_EQ(string_block_entry({}, 0), L"");
}
