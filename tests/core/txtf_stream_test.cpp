// Text files written and read through the text-file streams.
#include "text/narrow.h"
#include "text/txtf_stream.h"
#include "support/scratch_folder.h"
#include "support/test_code_page.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <random>

namespace txtf = kiv::txtf;

namespace {

// Each value is cast to char and appended singly, so zero bytes stay in the string, which they
// would not if it were built from a C string literal. Taking unsigned lets the tests list values
// above 0x7F in braces.
std::string bytes(std::initializer_list<unsigned> list) {
    std::string s;
    for (unsigned b : list) s += static_cast<char>(b);
    return s;
}

// The stream buffer iterators take every character the stream delivers, white space and line ends
// included, which operator>> would skip. The checks are EXPECT, so a failure is recorded and the
// caller still gets the text read so far.
std::wstring read_all(std::wstring const& path, std::uint32_t mode = txtf::auto_detect) {
    txtf::wifstream in(path, mode);
    EXPECT_TRUE(in.is_open());
    std::wstring text{std::istreambuf_iterator<wchar_t>(in), std::istreambuf_iterator<wchar_t>()};
    EXPECT_FALSE(in.bad());
    return text;
}

// While it lives, the global locale (the one new streams take) is `loc`.
class global_locale {
public:
    // std::locale::global returns the locale it replaces, so one call both installs the new one
    // and saves the old one for the destructor. Nested objects must end in reverse order, or the
    // wrong locale is put back.
    explicit global_locale(std::locale const& loc) : old_(std::locale::global(loc)) {}
    ~global_locale() { std::locale::global(old_); }

private:
    std::locale old_;
};

}  // namespace

TEST(txtf_stream, a_line_written_in_utf16_mode) {
    scratch_folder folder;
    auto path = folder / L"a.txt";
    {
        txtf::wofstream out(path, txtf::utf16);
        ASSERT_TRUE(out.is_open());
        out << L"A\n";
        // Closing by hand, before good() is asked, lets the check cover what is written at
        // closing. The destructor would leave no stream to ask.
        out.close();
        EXPECT_TRUE(out.good());
    }
    // FF FE is the little-endian mark, 41 00 is A, and the single \n has become CR LF as 0D 00 0A
    // 00. Reading undoes both steps: no mark and no CR arrive.
    EXPECT_EQ(read_bytes(path), bytes({0xFF, 0xFE, 0x41, 0x00, 0x0D, 0x00, 0x0A, 0x00}));
    EXPECT_EQ(read_all(path), L"A\n");
}

TEST(txtf_stream, files_of_every_encoding_read_the_same) {
    scratch_folder folder;
    struct row {
        const char* name;
        std::string content;
    };
    // The line ends differ on purpose: CR LF, LF alone, and in the utf-32 le row a CR that is the
    // last character of the file. Each must arrive as one \n. That row's mark, FF FE 00 00, also
    // begins with the UTF-16 mark FF FE, so two bytes are not enough to tell the encodings apart.
    for (auto const& r : {
             row{"utf-16 le", bytes({0xFF, 0xFE, 0x41, 0x00, 0xE9, 0x00, 0x0D, 0x00, 0x0A, 0x00})},
             row{"utf-16 be", bytes({0xFE, 0xFF, 0x00, 0x41, 0x00, 0xE9, 0x00, 0x0A})},
             row{"utf-8 with mark", bytes({0xEF, 0xBB, 0xBF, 0x41, 0xC3, 0xA9, 0x0D, 0x0A})},
             row{"utf-8", bytes({0x41, 0xC3, 0xA9, 0x0A})},
             row{"utf-32 le", bytes({0xFF, 0xFE, 0, 0, 0x41, 0, 0, 0, 0xE9, 0, 0, 0, 0x0D, 0, 0, 0})},
             row{"utf-32 be", bytes({0, 0, 0xFE, 0xFF, 0, 0, 0, 0x41, 0, 0, 0, 0xE9, 0, 0, 0, 0x0A})},
         }) {
        auto path = folder / L"encoded.txt";
        write_bytes(path, r.content);
        EXPECT_EQ(read_all(path), L"A\u00E9\n") << r.name;
    }
}

TEST(txtf_stream, a_file_ends_before_a_character_cut_off) {
    scratch_folder folder;
    auto path = folder / L"cut.txt";
    // The second row ends in half a UTF-16 unit, the third in E2 82, the first two of the three
    // bytes of U+20AC, and the fourth in D83D without its low surrogate. The incomplete rest is
    // dropped and counts as a normal end of file.
    for (auto const& [content, expected] : {
             std::pair{bytes({0xFF, 0xFE}), std::wstring()},  // only the mark
             std::pair{bytes({0xFF, 0xFE, 0x41, 0x00, 0x42}), std::wstring(L"A")},
             std::pair{bytes({0x41, 0xE2, 0x82}), std::wstring(L"A")},
             std::pair{bytes({0xFF, 0xFE, 0x3D, 0xD8}), std::wstring()},  // half a pair
         }) {
        write_bytes(path, content);
        txtf::wifstream in(path, txtf::auto_detect);
        std::wstring line;
        // getline also sets the fail state when it extracts nothing, as in the first and last
        // rows, so the checks ask for eof() and bad() and leave fail() out.
        std::getline(in, line);
        EXPECT_EQ(line, expected);
        EXPECT_TRUE(in.eof());
        EXPECT_FALSE(in.bad());
    }
}

TEST(txtf_stream, a_file_that_cannot_be_opened_leaves_the_fail_state) {
    scratch_folder folder;
    txtf::wifstream in(folder / L"missing.txt", txtf::auto_detect);
    EXPECT_FALSE(in.is_open());
    EXPECT_TRUE(in.fail());
    // The parent folder is absent, and opening for writing does not create it.
    txtf::wofstream out(folder / L"no folder/x.txt", txtf::utf16);
    EXPECT_FALSE(out.is_open());
    EXPECT_TRUE(out.fail());
}

TEST(txtf_stream, long_text_survives_the_buffer_boundaries) {
    // Supplementary characters and line ends fall across the file buffer's
    // boundaries at every offset.
    std::mt19937 random(7);
    // In UTF-8 these take one to four bytes, and U+1F600 is a surrogate pair in UTF-16, so the
    // positions of characters keep shifting against any fixed block size.
    const std::wstring pieces[] = {L"a", L"\u00E9", L"\u20AC", L"\n", L"\U0001F600", L"\t"};
    std::wstring text;
    // The fixed seed and a plain remainder give the same text in every run. A standard
    // distribution could give different text with another library.
    for (int i = 0; i < 40000; ++i) text += pieces[random() % std::size(pieces)];
    scratch_folder folder;
    for (auto mode : {txtf::utf16, txtf::utf16 | txtf::big_endian, txtf::utf8, txtf::utf32}) {
        auto path = folder / L"long.txt";
        {
            txtf::wofstream out(path, mode);
            out << text;
        }
        // The first reading finds the encoding from the file, the second is told it. With utf16
        // the file starts with FF FE, so the second also shows that a given mode does not let the
        // mark through as a character.
        EXPECT_EQ(read_all(path), text) << std::hex << mode;
        EXPECT_EQ(read_all(path, mode), text) << std::hex << mode;
    }
}

TEST(txtf_stream, a_single_byte_code_page_switches_to_narrow_mid_file) {
    scratch_folder folder;
    auto path = folder / L"cp.txt";
    std::string content = "first line\r\n";
    for (int i = 0; i < 2000; ++i) content += "ascii only ";  // well past the first buffer
    // Neither byte is valid UTF-8 here: 80 is a continuation byte with no lead, and E9 would need
    // continuation bytes but CR follows. They come after some 22,000 bytes of ASCII, which fit
    // UTF-8 and the code page alike, so the text already delivered stays right.
    content += "\r\nprice 5 \x80 caf\xE9\r\n";
    write_bytes(path, content);
    std::wstring expected = L"first line\n";
    for (int i = 0; i < 2000; ++i) expected += L"ascii only ";
    expected += L"\nprice 5 \u20AC caf\u00E9\n";
    // This must stand before read_all, whose stream takes the global locale when it is built. That
    // locale's code page maps 80 to U+20AC and E9 to U+00E9.
    global_locale code_page(test_code_page_locale());
    EXPECT_EQ(read_all(path), expected);
}

TEST(txtf_stream, the_facet_is_installed_once) {
    scratch_folder folder;
    auto path = folder / L"once.txt";
    txtf::wofstream out(path, txtf::utf8 | txtf::bom_off);
    using base_facet = std::codecvt<wchar_t, char, std::mbstate_t>;
    // The facet is looked up under the standard codecvt's id, the one file buffers use. The cast
    // of a pointer gives null if another facet sits there, where a cast of a reference would
    // throw.
    auto const* facet = dynamic_cast<txtf::codecvt<wchar_t> const*>(&std::use_facet<base_facet>(out.getloc()));
    ASSERT_NE(facet, nullptr);
    EXPECT_EQ(facet->mode(), txtf::utf8 | txtf::bom_off);
    // A stream whose locale already holds the facet keeps it, mode and all.
    global_locale text(out.getloc());
    txtf::wofstream second(folder / L"second.txt", txtf::utf16);
    // Equal addresses mean one shared facet object, so the second stream works in utf8 without a
    // mark although utf16 was asked for.
    EXPECT_EQ(&std::use_facet<base_facet>(second.getloc()), &std::use_facet<base_facet>(out.getloc()));
}

TEST(narrow_text, converts_or_gives_nothing) {
    // An empty result stands for empty input and for a failed conversion alike, so a caller who
    // must tell them apart has to look at the input.
    EXPECT_EQ(kiv::to_narrow(L""), "");
    EXPECT_EQ(kiv::to_narrow(L"fr-FR"), "fr-FR");
    auto code_page = test_code_page_locale();
    auto const& facet = std::use_facet<std::codecvt<wchar_t, char, std::mbstate_t>>(code_page);
    EXPECT_EQ(kiv::to_narrow(L"caf\u00E9 \u20AC", facet), "caf\xE9 \x80");
    EXPECT_EQ(kiv::to_narrow(L"\u0100", facet), "");  // not in the code page
}
