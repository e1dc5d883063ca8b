// The installer's languages and the choice of the first one.
#include "language/language_rules.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr std::uint32_t all_languages = (1u << kiv::language_count) - 1;
constexpr std::uint32_t english_only = 0x2;

}  // namespace

TEST(language_rules, langids_of_the_indices) {
    std::uint16_t const expected[kiv::language_count] = {
        1036, 1033, 1031, 3082, 2070, 1043, 1030, 1055, 1026, 1048, 2052, 1040, 1029,
        1044, 1032, 1045, 1037, 1066, 1041, 1038, 2074, 1025, 1060, 1049, 1050, 1058};
    for (int index = 0; index < kiv::language_count; ++index)
        EXPECT_EQ(kiv::language_langid(index), expected[index]) << "index " << index;
    for (int index : {-1, 26, 1000})
        EXPECT_EQ(kiv::language_langid(index), 1036) << "index " << index;
}

TEST(language_rules, every_row_of_the_mapping_by_primary_language) {
    struct case_row {
        std::uint16_t primary;
        int index;
    };
    // Sublanguage 1 (the language's main region) for all but Chinese and 0x1A.
    case_row const rows[] = {
        {0x0C, 0},  {0x09, 1},  {0x07, 2},  {0x0A, 3},  {0x16, 4},  {0x13, 5},
        {0x06, 6},  {0x1F, 7},  {0x02, 8},  {0x18, 9},  {0x10, 11}, {0x05, 12},
        {0x14, 13}, {0x08, 14}, {0x15, 15}, {0x0D, 16}, {0x2A, 17}, {0x11, 18},
        {0x0E, 19}, {0x01, 21}, {0x24, 22}, {0x19, 23}, {0x22, 25},
    };
    for (auto const& row : rows) {
        for (std::uint16_t sub : {0, 1, 2, 3, 0x3F}) {
            std::uint16_t const langid = row.primary | sub << 10;
            EXPECT_EQ(kiv::language_index_of_langid(langid), row.index) << std::hex << langid;
            // And with every language available, the user gets it.
            EXPECT_EQ(kiv::language_index_for_user(langid, all_languages), row.index)
                << std::hex << langid;
        }
    }
}

TEST(language_rules, sublanguages_of_chinese_and_0x1a) {
    struct case_row {
        std::uint16_t langid;
        int index;
    };
    case_row const rows[] = {
        {0x0004, -1},  // Chinese, neutral
        {0x0404, -1},  // Taiwan
        {0x0804, 10},  // People's Republic of China
        {0x0C04, -1},  // Hong Kong
        {0x1004, 10},  // Singapore
        {0x1404, -1},  // Macao
        {0x001A, 20},  // sublanguage 0
        {0x041A, 24},  // Croatian, Croatia
        {0x081A, 20},  // Serbian, Latin
        {0x0C1A, 20},  // Serbian, Cyrillic
        {0x101A, 24},  // Croatian, Bosnia and Herzegovina
        {0x141A, -1},  // Bosnian, Latin
        {0x181A, 20},  // Serbian, Latin, Bosnia and Herzegovina
        {0x1C1A, 20},  // Serbian, Cyrillic, Bosnia and Herzegovina
        {0x201A, -1},  // Bosnian, Cyrillic
        {0x241A, 20},  // Serbian, Latin, Serbia
        {0x281A, 20},  // Serbian, Cyrillic, Serbia
        {0x2C1A, 20},
        {0xFC1A, 20},  // the highest sublanguage
    };
    for (auto const& row : rows)
        EXPECT_EQ(kiv::language_index_of_langid(row.langid), row.index) << std::hex << row.langid;
}

TEST(language_rules, languages_without_an_index) {
    for (std::uint16_t langid : {0x0000, 0x0400, 0x0800, 0x0403 /* Catalan */, 0x040B /* Finnish */,
                                 0x041D /* Swedish */, 0x0412 /* Korean */, 0x041E /* Thai */,
                                 0x0429 /* Persian */, 0x0439 /* Hindi */, 0x0425 /* Estonian */})
        EXPECT_EQ(kiv::language_index_of_langid(langid), -1) << std::hex << langid;
}

TEST(language_rules, first_language_with_the_product_set) {
    struct case_row {
        std::uint16_t user_langid;
        int index;
    };
    case_row const rows[] = {
        {0x040C, 0},  {0x0C0C, 0},  {0x0409, 1},  {0x0809, 1},  {0x0407, 2},  {0x0C0A, 3},
        {0x0416, 4},  {0x0413, 5},  {0x0813, 5},  {0x041F, 7},  {0x0402, 8},  {0x0418, 9},
        {0x0804, 10}, {0x0410, 11}, {0x0405, 12}, {0x0408, 14}, {0x0415, 15}, {0x040D, 16},
        {0x042A, 17}, {0x040E, 19}, {0x241A, 20}, {0x0401, 21}, {0x0C01, 21}, {0x0419, 23},
        {0x041A, 24}, {0x101A, 24}, {0x0422, 25},
        // Danish, Norwegian, Japanese and Slovenian are not in the product set.
        {0x0406, 1},  {0x0414, 1},  {0x0814, 1},  {0x0411, 1},  {0x0424, 1},
        // No index of their own.
        {0x0404, 1},  {0x0C04, 1},  {0x141A, 1},  {0x040B, 1},  {0x0000, 1},
    };
    for (auto const& row : rows)
        EXPECT_EQ(kiv::language_index_for_user(row.user_langid, kiv::product_language_set), row.index)
            << std::hex << row.user_langid;
}

TEST(language_rules, fallback_is_english_when_in_the_set_else_french) {
    struct case_row {
        std::uint16_t user_langid;
        std::uint32_t set;
        int index;
    };
    case_row const rows[] = {
        {0x0404, 0x1, 0},
        {0x0404, english_only, 1},
        {0x0407, 0x1 | english_only, 1},
        {0x0407, 0x4, 2},
        {0x0407, 0x8, 0},
        {0x0409, 0x1, 0},  // English itself, but not in the set
        {0x040C, english_only, 1},  // French, not in the set
        {0x0406, 0x40, 6},
        // The default set holds French only: every user gets French.
        {0x0407, kiv::default_language_set, 0},
        {0x040D, kiv::default_language_set, 0},
        {0x040C, kiv::default_language_set, 0},
        // An empty set has neither the user's language nor English.
        {0x0407, 0, 0},
        {0x0409, 0, 0},
    };
    for (auto const& row : rows)
        EXPECT_EQ(kiv::language_index_for_user(row.user_langid, row.set), row.index)
            << std::hex << row.user_langid << " in " << row.set;
}

TEST(language_rules, lcid_keeps_the_users_sort_order_only_for_the_same_language_and_region) {
    struct case_row {
        int index;
        std::uint32_t user_lcid, expected;
    };
    case_row const rows[] = {
        {1, 0x00000409, 0x0409},
        {1, 0x00000809, 0x0409},  // English (United Kingdom)
        {0, 0x0000040C, 0x040C},
        {0, 0x00000C0C, 0x040C},  // French (Canada)
        {2, 0x00010407, 0x00010407},  // German, phone-book sort
        {2, 0x00010C07, 0x0407},
        {3, 0x0000040A, 0x0C0A},  // traditional-sort Spanish is another LANGID
        {10, 0x00020804, 0x00020804},  // Chinese, stroke sort
        {26, 0x0000040C, 0x040C},  // outside the table: French's LANGID
        {26, 0x00000409, 0x040C},
    };
    for (auto const& row : rows)
        EXPECT_EQ(kiv::lcid_for_user(row.index, row.user_lcid), row.expected)
            << "index " << row.index << " user " << std::hex << row.user_lcid;
}

TEST(language_rules, locale_name_uses_the_users_locale_for_the_users_own_language) {
    struct case_row {
        int index;
        std::uint16_t user_langid;
        std::uint32_t user_lcid, expected;
    };
    case_row const rows[] = {
        {0, 0x0C0C, 0x0C0C, kiv::user_default_lcid},  // a French user in Canada: "fr-CA"
        {2, 0x0C0C, 0x0C0C, 0x0407},                  // German for that user: "de-DE"
        {1, 0x0809, 0x0809, kiv::user_default_lcid},
        {1, 0x0407, 0x0407, 0x0409},
        {2, 0x0407, 0x00010407, kiv::user_default_lcid},
        {0, 0x0407, 0x0407, 0x040C},
        {24, 0x081A, 0x081A, kiv::user_default_lcid},  // same primary language 0x1A
    };
    for (auto const& row : rows)
        EXPECT_EQ(kiv::locale_name_lcid_for_user(row.index, row.user_langid, row.user_lcid), row.expected)
            << "index " << row.index << " user " << std::hex << row.user_langid;
}

TEST(language_rules, right_to_left_from_bit_123_of_the_font_signature) {
    EXPECT_TRUE(kiv::right_to_left_in_unicode_subsets({0, 0, 0, 1u << 27}));
    EXPECT_TRUE(kiv::right_to_left_in_unicode_subsets({~0u, ~0u, ~0u, ~0u}));
    EXPECT_FALSE(kiv::right_to_left_in_unicode_subsets({~0u, ~0u, ~0u, ~(1u << 27)}));
    EXPECT_FALSE(kiv::right_to_left_in_unicode_subsets({1u << 27, 1u << 27, 1u << 27, 0}));
    EXPECT_FALSE(kiv::right_to_left_in_unicode_subsets({0, 0, 0, 0}));
}

TEST(language_rules, right_to_left_fallback_is_hebrew_and_arabic) {
    for (int index = -1; index <= kiv::language_count; ++index)
        EXPECT_EQ(kiv::right_to_left_by_index(index), index == 16 || index == 21) << index;
}
