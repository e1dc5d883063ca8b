// Windows error codes of failures: the generic-to-Windows table and the
// categories that give a code.
#include "winsys/error_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <system_error>

// Follows a failure on its way to a Windows error number. A generic condition goes through a
// table, an exception is judged by the category of its error code, and the reporting step asks the
// installed translator and answers 0x80004005 when that gives nothing. The translator stays
// installed between calls, so the test that sets it also clears it. The last test covers trimming
// the end of message text.
TEST(windows_error_from_generic, every_listed_condition) {
    struct case_row {
        int generic;
        std::uint32_t windows;
    };
    case_row const table[] = {
        {0, 0},       {1, 5},       {2, 3},       {4, 10004},   {8, 11},      {9, 10009},   {11, 1237},
        {12, 8},      {13, 10013},  {14, 10014},  {16, 170},    {17, 183},    {18, 17},     {22, 10022},
        {23, 4},      {24, 10024},  {28, 112},    {32, 109},    {33, 87},     {36, 32},     {38, 10063},
        {40, 1},      {41, 145},    {42, 582},    {100, 10048}, {101, 10049}, {102, 10047}, {103, 10037},
        {105, 995},   {106, 10053}, {107, 10061}, {108, 10054}, {109, 10039}, {110, 10065}, {112, 10036},
        {113, 10056}, {114, 10062}, {115, 10040}, {116, 10050}, {117, 10052}, {118, 10051}, {119, 10055},
        {123, 10042}, {126, 10057}, {128, 10038}, {129, 50},    {130, 10045}, {135, 10043}, {136, 10041},
        {138, 10060}, {140, 10035},
    };
    int listed = 0;
    for (auto row : table) {
        EXPECT_EQ(windows_error_from_generic(row.generic), row.windows) << "generic " << row.generic;
        ++listed;
    }
    EXPECT_EQ(listed, 51);
    // Everything else from -5 to 200 has no Windows code.
    for (int generic = -5; generic <= 200; ++generic) {
        // Of the 206 numbers swept, the 51 listed are skipped and the other 155 must give nullopt,
        // which differs from the 0 that generic 0 maps to.
        bool const in_table = std::any_of(std::begin(table), std::end(table),
                                          [&](case_row row) { return row.generic == generic; });
        if (!in_table) {
            EXPECT_EQ(windows_error_from_generic(generic), std::nullopt) << "generic " << generic;
        }
    }
}

namespace {

class compress_category_for_test final : public std::error_category {
public:
    char const* name() const noexcept override { return "compress"; }
    std::string message(int) const override { return "payload error"; }
};

template <class Failure>
std::exception_ptr thrown(Failure failure) {
    // The exception has the type of the argument, so a system_error arrives whole and a plain
    // integer can be wrapped too.
    return std::make_exception_ptr(failure);
}

}  // namespace

TEST(exception_error_code, by_category) {
    // An error_code keeps only a pointer to its category, so the category must outlive the
    // exceptions made with it.
    static compress_category_for_test const compress;
    EXPECT_EQ(exception_error_code(thrown(std::system_error(170, std::system_category()))), 170u);
    // Too large for a positive int: it is stored as -2147024891 and must come back as the same 32
    // bits.
    EXPECT_EQ(exception_error_code(thrown(std::system_error(static_cast<int>(0x80070005), std::system_category()))),
              0x80070005u)
        << "an HRESULT keeps its bits";
    EXPECT_EQ(exception_error_code(thrown(std::system_error(13, std::generic_category()))), 10013u);
    EXPECT_EQ(exception_error_code(thrown(std::system_error(16, std::generic_category()))), 170u);
    EXPECT_EQ(exception_error_code(thrown(std::system_error(20, std::generic_category()))), std::nullopt)
        << "a generic condition without a Windows code";
    // As a generic condition 4 would give 10004; the category alone makes the difference.
    EXPECT_EQ(exception_error_code(thrown(std::system_error(4, compress))), std::nullopt);
    EXPECT_EQ(exception_error_code(thrown(std::runtime_error("plain"))), std::nullopt);
    EXPECT_EQ(exception_error_code(thrown(0x80004005)), std::nullopt) << "an integer thrown as such";
    // Rethrowing a null exception_ptr is undefined, so this answer has to come without a rethrow.
    EXPECT_EQ(exception_error_code(nullptr), std::nullopt);
}

TEST(reported_error_code, follows_the_installed_translator_and_falls_back_to_e_fail) {
    auto const failure = thrown(std::system_error(32, std::system_category()));
    set_error_code_translator(nullptr);
    EXPECT_EQ(reported_error_code(failure), 0x80004005u) << "no translator yet";
    set_error_code_translator(exception_error_code);
    // A system code passes unchanged; as a generic condition 32 would be 109.
    EXPECT_EQ(reported_error_code(failure), 32u);
    EXPECT_EQ(reported_error_code(thrown(std::runtime_error("plain"))), 0x80004005u);
    // Leaves no translator behind for tests that run later in the same process.
    set_error_code_translator(nullptr);
}

TEST(trim_message_end, removes_trailing_blanks_tabs_and_line_ends_only) {
    EXPECT_EQ(trim_message_end(L"Resource in use.\r\n"), L"Resource in use.");
    // Blanks, tabs and line ends go in whatever order they stand, but the two leading blanks stay.
    EXPECT_EQ(trim_message_end(L"  text \t \r\n\r\n"), L"  text");
    EXPECT_EQ(trim_message_end(L"line one\r\nline two"), L"line one\r\nline two");
    EXPECT_EQ(trim_message_end(L" \r\n\t"), L"");
    EXPECT_EQ(trim_message_end(L""), L"");
}
