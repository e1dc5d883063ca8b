// Where the new Users entry goes in a DACL, and which old entries stay.
#include "winsys/dacl_merge.h"
#include "winsys/hresult.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One letter per old entry: 'o' set on the object for another SID, 'u' set
// on the object for Users; 'O' and 'U' the same, inherited.
std::vector<kiv::ace_summary> entries(std::string const& letters) {
    std::vector<kiv::ace_summary> result;
    for (char c : letters) {
        std::uint8_t flags = (c == 'O' || c == 'U') ? kiv::inherited_ace_flag : 0;
        // Inheritance flags of the entry itself do not matter to the merge.
        if (result.size() % 2) flags |= 0x03;
        result.push_back({flags, c == 'u' || c == 'U'});
    }
    return result;
}

// The merged order written as indices, with 'N' for the new entry.
std::string order(std::vector<std::size_t> const& indices) {
    std::string text;
    for (std::size_t i : indices) {
        if (!text.empty()) text += ' ';
        text += i == kiv::new_users_entry ? std::string("N") : std::to_string(i);
    }
    return text;
}

}  // namespace

TEST(merged_ace_order, explicit_entries_then_the_new_one_then_inherited_ones_without_users) {
    struct case_row {
        char const* old_entries;
        char const* expected;
    };
    case_row const rows[] = {
        {"", "N"},
        {"o", "0 N"},
        {"u", "N"},
        {"uu", "N"},
        {"ou", "0 N"},
        {"uo", "1 N"},
        {"O", "N 0"},
        {"U", "N"},
        {"ooOO", "0 1 N 2 3"},
        {"ouOU", "0 N 2"},
        {"uoUO", "1 N 3"},
        {"oUoO", "0 N 2 3"},  // an entry set on the object after an inherited one stays behind it
        {"OOo", "N 0 1 2"},
        {"uuuU", "N"},
    };
    for (auto const& row : rows) {
        auto old = entries(row.old_entries);
        EXPECT_EQ(order(kiv::merged_ace_order(old)), row.expected) << "old entries \"" << row.old_entries << '"';
    }
}

TEST(carried_control_bits, automatic_inheritance_wins_over_protection) {
    struct case_row {
        std::uint16_t control, expected;
    };
    case_row const rows[] = {
        {0x0000, 0x0000},
        {0x0004, 0x0000},  // DACL present alone
        {0x0100, 0x0000},  // a request without the inherited state is not carried
        {0x0400, 0x0500},
        {0x0404, 0x0500},
        {0x1000, 0x1000},
        {0x1004, 0x1000},
        {0x1400, 0x0500},
        {0x8014, 0x0000},  // self-relative, DACL present, no inheritance state
    };
    for (auto row : rows)
        EXPECT_EQ(kiv::carried_control_bits(row.control), row.expected) << std::hex << "control 0x" << row.control;
}

TEST(hresult_from_win32, codes_become_failures_of_the_win32_facility) {
    struct case_row {
        std::uint32_t error;
        std::uint32_t expected;
    };
    case_row const rows[] = {
        {0, 0},
        {5, 0x80070005},
        {122, 0x8007007A},
        {1300, 0x80070514},
        {0x12345, 0x80072345},      // only the low 16 bits are a Win32 code
        {0x7FFFFFFF, 0x8007FFFF},
        {0x8007000E, 0x8007000E},   // an HRESULT already
        {0x80004001, 0x80004001},
    };
    for (auto row : rows)
        EXPECT_EQ(static_cast<std::uint32_t>(kiv::hresult_from_win32(row.error)), row.expected)
            << std::hex << "error 0x" << row.error;
}
