// How registry values of every type and size are read.
#include "winsys/registry_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

using kiv::registry_integer;
using kiv::registry_string_shape;

// Checks the rules that decide how a registry value is read from its type and size alone, and how
// the data is then converted, without touching a registry. Integers go through
// registry_integer_size and registry_int32. Strings go through registry_string_shape_of, which
// tells whether there is data to fetch, and registry_string_from_units, which turns that data into
// text. Each test runs a table of rows.
TEST(registry_rules, integer_sizes_by_type) {
    struct case_row {
        std::uint32_t type, size;
    };
    case_row const rows[] = {
        {kiv::registry_type_dword, 4}, {kiv::registry_type_qword, 8},
        {kiv::registry_type_string, 0}, {kiv::registry_type_expand_string, 0},
        {kiv::registry_type_binary, 0}, {5 /* REG_DWORD_BIG_ENDIAN */, 0},
        {7 /* REG_MULTI_SZ */, 0},     {0 /* REG_NONE */, 0},
    };
    for (auto const& row : rows)
        EXPECT_EQ(kiv::registry_integer_size(row.type), row.size) << "type " << row.type;
}

TEST(registry_rules, int32_takes_dwords_as_they_are_and_qwords_that_fit) {
    struct case_row {
        registry_integer integer;
        std::optional<std::int32_t> expected;
    };
    // A default registry_integer holds no value and gives none back. A dword keeps its 32 bits and
    // is only read as signed, so 0x80000000 becomes INT32_MIN. A qword is read as a signed 64-bit
    // number first, which is why -1 needs all 64 bits set.
    case_row const rows[] = {
        {{}, std::nullopt},
        {{registry_integer::dword, 0}, 0},
        {{registry_integer::dword, 0x7FFFFFFF}, 0x7FFFFFFF},
        {{registry_integer::dword, 0x80000000}, INT32_MIN},
        {{registry_integer::dword, 0xFFFFFFFF}, -1},
        {{registry_integer::qword, 0}, 0},
        {{registry_integer::qword, 0x7FFFFFFF}, 0x7FFFFFFF},
        {{registry_integer::qword, 0xFFFFFFFFFFFFFFFF}, -1},
        {{registry_integer::qword, 0xFFFFFFFF80000000}, INT32_MIN},
    };
    for (auto const& row : rows)
        EXPECT_EQ(kiv::registry_int32(row.integer), row.expected)
            << "kind " << int{row.integer.kind} << " value " << row.integer.value;
}

TEST(registry_rules, int32_refuses_qwords_outside_its_range_with_invalid_data) {
    // 0x80000000 is one above the largest int32 and 0xFFFFFFFF7FFFFFFF one below the smallest.
    // 0xFFFFFFFF is -1 as a dword but 4294967295 as a qword. Cutting 0x100000000 down to 32 bits
    // would give a plausible 0, so the range must be checked before converting.
    for (std::uint64_t value : {0x0000000100000000ull, 0x0000000080000000ull,
                                0x00000000FFFFFFFFull, 0xFFFFFFFF7FFFFFFFull,
                                0x8000000000000000ull}) {
        try {
            kiv::registry_int32({registry_integer::qword, value});
            ADD_FAILURE() << "no exception for " << value;
        } catch (std::system_error const& error) {
            // 13 is ERROR_INVALID_DATA on Windows.
            EXPECT_EQ(error.code(), std::error_code(13, std::system_category())) << value;
        }
    }
}

TEST(registry_rules, string_shapes_by_type_and_size) {
    struct case_row {
        std::uint32_t type, size;
        registry_string_shape expected;
    };
    // Sizes are in bytes and a UTF-16 unit takes two, so an odd size cannot be a string. Size 0
    // means an empty string only for the two string types; for the others the type decides first.
    case_row const rows[] = {
        {kiv::registry_type_string, 0, registry_string_shape::empty},
        {kiv::registry_type_string, 2, registry_string_shape::needs_data},
        {kiv::registry_type_string, 8, registry_string_shape::needs_data},
        {kiv::registry_type_string, 1, registry_string_shape::not_a_string},
        {kiv::registry_type_string, 7, registry_string_shape::not_a_string},
        {kiv::registry_type_expand_string, 0, registry_string_shape::empty},
        {kiv::registry_type_expand_string, 6, registry_string_shape::needs_data},
        {kiv::registry_type_expand_string, 5, registry_string_shape::not_a_string},
        {kiv::registry_type_binary, 4, registry_string_shape::not_a_string},
        {kiv::registry_type_binary, 0, registry_string_shape::not_a_string},
        {kiv::registry_type_dword, 4, registry_string_shape::not_a_string},
        {7 /* REG_MULTI_SZ */, 4, registry_string_shape::not_a_string},
        {0 /* REG_NONE */, 0, registry_string_shape::not_a_string},
    };
    for (auto const& row : rows)
        EXPECT_EQ(kiv::registry_string_shape_of(row.type, row.size), row.expected)
            << "type " << row.type << " size " << row.size;
}

TEST(registry_rules, a_string_ends_with_its_nul_which_is_dropped) {
    using namespace std::string_view_literals;
    struct case_row {
        std::wstring_view units;
        std::optional<std::wstring> expected;
    };
    // The sv suffix keeps the full length of a literal, so the NULs written out here are part of
    // the data. Data without a final NUL gives no string, and neither does empty data, whereas a
    // lone NUL is a valid empty string.
    case_row const rows[] = {
        {L"\0"sv, L""},
        {L"abc\0"sv, L"abc"},
        {L"C:\\Program Files\\Lumenix 8\\Lumenix.exe\0"sv,
         L"C:\\Program Files\\Lumenix 8\\Lumenix.exe"},
        // Only the last NUL goes: earlier ones belong to the string.
        {L"a\0b\0"sv, std::wstring(L"a\0b"sv)},
        {L"ab\0\0"sv, std::wstring(L"ab\0"sv)},
        {L"abc"sv, std::nullopt},
        {L"a\0b"sv, std::nullopt},
        {L""sv, std::nullopt},
    };
    for (auto const& row : rows) {
        EXPECT_EQ(kiv::registry_string_from_units(row.units), row.expected)
            << "units " << row.units.size();
    }
}
