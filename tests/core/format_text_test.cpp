// Positional fields, braces and malformed patterns of format_text.
#include "product/texts.h"

#include <gtest/gtest.h>

TEST(format_text, replaces_positional_fields_in_any_order_and_repeated) {
    EXPECT_EQ(format_text(L"Update from '{0}' to '{1}'.", L"Lumenix 8.1a", L"Lumenix 8.2c"),
              L"Update from 'Lumenix 8.1a' to 'Lumenix 8.2c'.");
    // Numbers count from zero, so the pattern reads b, a, b. Wide strings, views and literals may
    // be mixed as arguments.
    EXPECT_EQ(format_text(L"{1}{0}{1}", std::wstring(L"a"), std::wstring_view(L"b")), L"bab");
    // Argument 1 is never used; a gap in the numbers is no error.
    EXPECT_EQ(format_text(L"{2}-{0}", L"x", L"y", L"z"), L"z-x");
    EXPECT_EQ(format_text(L"no fields"), L"no fields");
    EXPECT_EQ(format_text(L""), L"");
}

TEST(format_text, arguments_are_inserted_unchanged) {
    // Braces and field syntax inside an argument are not read again.
    EXPECT_EQ(format_text(L"Copying File \"{0}\"...", L"C:\\{1}\\a}b{.txt"), L"Copying File \"C:\\{1}\\a}b{.txt\"...");
    EXPECT_EQ(format_text(L"[{0}]", L""), L"[]");
}

TEST(format_text, doubled_braces_stand_for_single_ones) {
    // The doubled braces are resolved first, which leaves a plain 0 between them: no field, and so
    // no argument needed.
    EXPECT_EQ(format_text(L"{{0}}"), L"{0}");
    // Read from the left: two braces give one, then {0} gives x, then the last two give one.
    EXPECT_EQ(format_text(L"{{{0}}}", L"x"), L"{x}");
    EXPECT_EQ(format_text(L"}}{{"), L"}{");
}

TEST(format_text, automatic_fields_take_the_arguments_in_turn) {
    EXPECT_EQ(format_text(L"{}-{}", L"a", L"b"), L"a-b");
    // The colon is accepted only with nothing behind it; a real specification such as {0:>5} is an
    // error further down.
    EXPECT_EQ(format_text(L"{0:}/{0}", L"a"), L"a/a") << "an empty specification is allowed";
    EXPECT_EQ(format_text(L"{:}{}", L"a", L"b"), L"ab");
}

// Every pattern gets three arguments, so {3} is the first number out of range and a fourth {} runs
// out. Numbered and automatic fields cannot be mixed, in either order.
TEST(format_text, malformed_patterns_raise_a_format_error) {
    struct case_row {
        wchar_t const* pattern;
        // Printed when the pattern is wrongly accepted, to name the rule that was missed.
        wchar_t const* why;
    };
    for (auto row : {
             case_row{L"{", L"unterminated field"},
             case_row{L"abc{0", L"unterminated field"},
             case_row{L"}", L"lone closing brace"},
             case_row{L"a}b", L"lone closing brace"},
             case_row{L"{0}}", L"lone closing brace after a field"},
             case_row{L"{3}", L"argument number without an argument"},
             case_row{L"{1", L"unterminated numbered field"},
             case_row{L"{-1}", L"negative number"},
             case_row{L"{01}", L"leading zero"},
             case_row{L"{ 0}", L"blank before the number"},
             case_row{L"{0 }", L"blank after the number"},
             case_row{L"{x}", L"named field"},
             case_row{L"{0:>5}", L"format specification"},
             case_row{L"{0}{}", L"numbered then automatic"},
             case_row{L"{}{1}", L"automatic then numbered"},
             case_row{L"{}{}{}{}", L"more automatic fields than arguments"},
             case_row{L"{99999999999999999999}", L"number too large"},
         }) {
        EXPECT_THROW(format_text(row.pattern, L"a", L"b", L"c"), format_error) << row.why;
    }
}

TEST(format_text, every_field_needs_its_argument) {
    EXPECT_THROW(format_text(L"{0}"), format_error);
    EXPECT_THROW(format_text(L"{1}", L"only one"), format_error);
    // Too many arguments are accepted; only a field without one raises the error.
    EXPECT_NO_THROW(format_text(L"{0}", L"one", L"unused"));
}
