// The "compress" error category of the payload.
#include "bzip2/compress_error.h"

#include <gtest/gtest.h>

// Pins the numbers and texts of the compress error category. The tables use plain integers, so
// renumbering an enumerator or changing a text fails here. The second test follows the codes
// through std::error_code and through a thrown std::system_error.
TEST(compress_error, category_name_and_messages) {
    EXPECT_STREQ(compress_category().name(), "compress");
    struct row {
        int code;
        char const* message;
    };
    // 4 is the value of verification_failed, yet it shares its text with numbers such as 0 and 8.
    row const rows[] = {
        {3, "invalid checksum"}, {4, "unknown error"}, {5, "interrupted"}, {6, "bzip2 error"},
        {7, "unexpected error"}, {0, "unknown error"}, {1, "unknown error"}, {8, "unknown error"},
        {-1, "unknown error"},
    };
    for (auto const& r : rows) EXPECT_EQ(compress_category().message(r.code), r.message) << r.code;
}

TEST(compress_error, codes_carry_their_values) {
    std::error_code const code = compress_errc::invalid_checksum;
    EXPECT_EQ(code.value(), 3);
    // Standard error categories are equal only when they are the same object, so the addresses are
    // compared.
    EXPECT_EQ(&code.category(), &compress_category());
    EXPECT_EQ(make_error_code(compress_errc::verification_failed).value(), 4);
    EXPECT_EQ(make_error_code(compress_errc::interrupted).value(), 5);
    EXPECT_EQ(make_error_code(compress_errc::bzip2_error).value(), 6);
    EXPECT_EQ(make_error_code(compress_errc::unexpected_error).value(), 7);
    try {
        throw_compress_error(compress_errc::interrupted);
        FAIL() << "no exception";
    } catch (std::system_error const& e) {
        EXPECT_EQ(e.code(), compress_errc::interrupted);
    }
}
