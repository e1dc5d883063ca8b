// The byte layout of the payload's directory.
#include "bzip2/compress_error.h"
#include "payload/payload_format.h"

#include <gtest/gtest.h>

namespace {

// Holds build_payload_directory and parse_payload_directory to one little-endian layout. Built
// directories are compared with bytes written out by hand and parsed back, then a valid directory
// is spoiled one rule at a time and must be refused. bytes_of makes the expected strings, zero
// bytes included, and expect_unexpected_error ties every refusal to the same error code.
std::string bytes_of(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) bytes += static_cast<char>(v);
    return bytes;
}

// Catches std::system_error alone, so an exception of another type escapes and fails the calling
// test. `what` tells the cases apart, as they all report from these same lines.
void expect_unexpected_error(std::string const& directory, char const* what) {
    try {
        parse_payload_directory(directory);
        ADD_FAILURE() << what << ": accepted";
    } catch (std::system_error const& e) {
        EXPECT_EQ(e.code(), compress_errc::unexpected_error) << what;
    }
}

}  // namespace

TEST(payload_format, one_record_to_the_byte) {
    std::string const expected = bytes_of({
        0x2C, 0, 0, 0, 0, 0, 0, 0,                // header_size 44
        1, 0, 0, 0,                               // one entry
        3, 0, 0, 0, 'x', 0, '\\', 0, 'y', 0,      // source "x\y"
        1, 0, 0, 0, 'D', 0,                       // destination "D"
        2, 0, 0, 0,                               // kind
        5, 4, 3, 2, 1, 0, 0, 0,                   // size
        0xD4, 0xC3, 0xB2, 0xA1,                   // CRC-32
    });
    // The nonzero bytes of size and checksum all differ, so a wrong byte order shows, and the size
    // needs more than 32 bits. The total of 44 is 12 bytes for header size and count plus a record
    // of 32.
    std::vector<payload_entry> const entries = {{L"x\\y", L"D", 2, 0x0102030405ull, 0xA1B2C3D4u}};
    EXPECT_EQ(build_payload_directory(entries), expected);

    auto const parsed = parse_payload_directory(expected);
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].source_path, L"x\\y");
    EXPECT_EQ(parsed[0].destination, L"D");
    EXPECT_EQ(parsed[0].kind, 2u);
    EXPECT_EQ(parsed[0].size, 0x0102030405ull);
    EXPECT_EQ(parsed[0].crc32, 0xA1B2C3D4u);
    EXPECT_EQ(payload_total_size(44, parsed), 44 + 0x0102030405ull);
}

TEST(payload_format, an_empty_directory_is_twelve_bytes) {
    std::string const directory = build_payload_directory({});
    EXPECT_EQ(directory, bytes_of({12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(parse_payload_directory(directory).empty());
}

TEST(payload_format, texts_are_utf16_code_units) {
    std::vector<payload_entry> const entries = {
        {L"C:\\b\\Beispiel \u2013 W\u00FCrfel \U0001F600.lmx", L"<SamplePath>\\\u00C9t\u00E9", 4, 7, 1}};
    std::string const directory = build_payload_directory(entries);
    // 29 code units: the emoji takes two.
    EXPECT_EQ(read_le(directory.data() + 12, 4), 29u);
    auto const parsed = parse_payload_directory(directory);
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].source_path, entries[0].source_path);
    EXPECT_EQ(parsed[0].destination, entries[0].destination);
}

TEST(payload_format, directories_that_do_not_fit_are_rejected) {
    // 146 bytes in all: 12 for header size and count, then records of 64 and 70.
    std::string const good = build_payload_directory({{L"a\\b.txt", L"<InstallPath>", 0, 1, 2},
                                                      {L"c.txt", L"<InstallPath>\\Lang", 1, 3, 4}});
    auto with_header_size = [](std::string bytes, std::uint64_t size) {
        for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((size >> (8 * i)) & 0xFF);
        return bytes;
    };
    expect_unexpected_error(good + "xy", "header_size smaller than the directory");
    // Here the header size covers all 148 bytes, so only the two left after the second record are
    // wrong.
    expect_unexpected_error(with_header_size(good + "xy", good.size() + 2), "bytes after the last record");
    expect_unexpected_error(good.substr(0, good.size() - 1), "directory cut short");
    std::string count_too_large = good;
    count_too_large[8] = 3;
    expect_unexpected_error(count_too_large, "more entries than records");
    std::string huge_count = build_payload_directory({});
    // Byte 11 is the highest of the count, which becomes 0x7F000000 in a directory of 12 bytes.
    huge_count[11] = '\x7F';
    expect_unexpected_error(huge_count, "an entry count that cannot fit");
    std::string long_text = good;
    // The first source length goes from 7 to 80 units: 160 bytes from offset 16, past the end at
    // 146.
    long_text[12] = '\x50';
    expect_unexpected_error(long_text, "a text running past the directory");
    expect_unexpected_error(build_payload_directory({{L"dir\\", L"<InstallPath>", 0, 0, 0}}),
                            "a source without a file name");
    // Two sizes of 2^63 add up to 2^64, which wraps to 0 in 64 bits.
    expect_unexpected_error(build_payload_directory({{L"a", L"x", 0, ~0ull / 2 + 1, 0}, {L"b", L"x", 0, ~0ull / 2 + 1, 0}}),
                            "sizes that overflow");
}
