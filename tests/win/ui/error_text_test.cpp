// System message texts, compared with what FormatMessageW gives on this
// system (Wine's wording differs from Windows').
#include "winsys/error_text.h"

#include <gtest/gtest.h>

namespace {

// FormatMessageW's text as it comes, without any fallback; empty on failure.
std::wstring raw_system_text(DWORD code, LANGID langid) {
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function allocates the text itself and stores its
    // address here, hence the cast of a pointer's address and the size of 0. LocalFree must
    // release it.
    wchar_t* buffer = nullptr;
    DWORD const length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                       nullptr, code, langid, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // A length of 0 means failure. Copying by length keeps the trailing line end that the tests
    // look for.
    std::wstring text = length ? std::wstring(buffer, length) : std::wstring();
    if (buffer) LocalFree(buffer);
    return text;
}

// The empty check comes first because back() on an empty string is undefined.
bool ends_with_blank(std::wstring const& text) {
    return !text.empty() && std::wstring(L" \t\r\n").find(text.back()) != std::wstring::npos;
}

constexpr DWORD e_fail = 0x80004005;

}  // namespace

TEST(error_text, is_the_system_text_without_its_line_end) {
    std::wstring const raw = raw_system_text(170, 0);
    ASSERT_FALSE(raw.empty());
    ASSERT_TRUE(ends_with_blank(raw)) << "the system text ends with a line end";
    std::wstring const text = error_text(170, 0);
    EXPECT_EQ(text, trim_message_end(raw));
    // Checked apart from trim_message_end, which also builds the expected value above.
    EXPECT_FALSE(ends_with_blank(text));
}

TEST(error_text, a_language_without_a_text_falls_back_to_the_systems_choice) {
    for (LANGID langid : {LANGID{0x0407}, LANGID{0x0411}, LANGID{0x0422}}) {
        std::wstring const in_language = raw_system_text(170, langid);
        // Worked out at run time, so the test holds whether or not this system has texts in that
        // language.
        std::wstring const expected = trim_message_end(in_language.empty() ? raw_system_text(170, 0) : in_language);
        EXPECT_EQ(error_text(170, langid), expected) << std::hex << langid;
    }
}

TEST(error_text, an_unknown_code_shows_the_text_of_e_fail) {
    DWORD const unknown = 0x0000FEDC;
    ASSERT_TRUE(raw_system_text(unknown, 0).empty()) << "the code must be unknown to the system";
    std::wstring const fail_text = raw_system_text(e_fail, 0);
    // The literal applies where even e_fail has no system text.
    std::wstring const expected = fail_text.empty() ? L"Error" : trim_message_end(fail_text);
    EXPECT_EQ(error_text(unknown, 0), expected);
    EXPECT_EQ(error_text(e_fail, 0), expected);
    // The program's own codes (customer bit) are not looked up.
    EXPECT_EQ(error_text(0x20000000 | 170, 0), expected);
    // Rules out that the comparisons above matched only because both sides were empty.
    EXPECT_FALSE(expected.empty());
}
