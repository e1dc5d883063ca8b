// The text-file facet called directly: mode words, writing and reading every
// encoding, marks, line ends, surrogates split across calls, and the sizes it
// reports.
#include "text/txtf_codecvt.h"
#include "text/utf8_sequence.h"
#include "support/test_code_page.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace txtf = kiv::txtf;
namespace st = kiv::txtf::state;
using base_facet = std::codecvt<wchar_t, char, std::mbstate_t>;

namespace {

// Takes unsigned values so that bytes above 0x7F can be listed without a narrowing error. Zeros
// are kept, since the string grows byte by byte and is not read from a C string.
std::string bytes(std::initializer_list<unsigned> list) {
    std::string s;
    for (unsigned b : list) s += static_cast<char>(b);
    return s;
}

// A wide string of code points: surrogate pairs where wchar_t has 16 bits.
std::wstring wide(std::u32string_view code_points) {
    std::wstring s;
    for (char32_t c : code_points) {
        if (sizeof(wchar_t) == 2 && c > 0xFFFF) {
            // For U+1F600 the offset is 0xF600: its upper ten bits, 0x3D, give 0xD83D, and its
            // lower ten, 0x200, give 0xDE00.
            s += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            s += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            s += static_cast<wchar_t>(c);
        }
    }
    return s;
}

std::locale text_locale(std::uint32_t mode, std::locale const& base = std::locale::classic()) {
    // The locale takes over the new facet and deletes it when the last locale using it is gone.
    // The base serves twice: it supplies the other facets, and the facet gets it for the
    // conversion of narrow text.
    return std::locale(base, new txtf::codecvt<wchar_t>(mode, base));
}

// Looks the facet up by its standard type, as a file stream does, so the tests go through the
// public calls of std::codecvt. The reference is good only as long as a locale holds the facet, so
// callers keep theirs in a variable.
base_facet const& facet(std::locale const& loc) { return std::use_facet<base_facet>(loc); }

// Everything written in one call, the state checked to have no half character.
std::string encode(std::uint32_t mode, std::wstring const& text,
                   std::locale const& base = std::locale::classic()) {
    auto loc = text_locale(mode, base);
    std::mbstate_t state{};
    // Far more than any text needs: a mark takes at most 4 bytes and a UTF-32 line end 8. The call
    // can therefore not stop for lack of room.
    std::string out(text.size() * 16 + 16, '\0');
    const wchar_t* from_next;
    char* to_next;
    auto r = facet(loc).out(state, text.data(), text.data() + text.size(), from_next, out.data(),
                            out.data() + out.size(), to_next);
    EXPECT_EQ(r, std::codecvt_base::ok);
    EXPECT_EQ(from_next, text.data() + text.size());
    out.resize(static_cast<std::size_t>(to_next - out.data()));
    return out;
}

struct decode_result {
    std::wstring text;
    std::uint32_t state;
    std::codecvt_base::result result;
    std::size_t consumed;
};

// Everything read in one call into a buffer large enough.
decode_result decode(std::uint32_t mode, std::string const& in,
                     std::locale const& base = std::locale::classic()) {
    auto loc = text_locale(mode, base);
    std::mbstate_t state{};
    // No encoding gives more wide characters than it has bytes; even a surrogate pair comes from
    // four. The output cannot be what stops the read.
    std::wstring out(in.size() + 4, L'\0');
    const char* from_next;
    wchar_t* to_next;
    auto r = facet(loc).in(state, in.data(), in.data() + in.size(), from_next, out.data(),
                           out.data() + out.size(), to_next);
    out.resize(static_cast<std::size_t>(to_next - out.data()));
    // Nothing is checked here, unlike in encode, because some tests pass input that is cut off and
    // expect partial with bytes left over.
    return {out, st::word(state), r, static_cast<std::size_t>(from_next - in.data())};
}

}  // namespace

// The mode is made of separate fields, and a bad value resets its own field without touching the
// others: 0x5 | crlf loses the unknown encoding and keeps its line end. With all bits set each
// field is bad, and 0 is left.
TEST(txtf_mode, normalisation_keeps_known_fields_only) {
    struct row {
        std::uint32_t given, normal;
    };
    for (auto [given, normal] : {
             row{0x0, 0x0},
             row{txtf::utf16, txtf::utf16},
             row{0x3, 0x0},                                 // no such encoding
             row{0x5 | txtf::crlf, txtf::crlf},
             row{txtf::narrow, txtf::narrow | txtf::bom_off},  // narrow text has no mark
             row{txtf::narrow | txtf::bom_on, txtf::narrow | txtf::bom_off},
             row{txtf::utf8 | 0x30, txtf::utf8},            // both mark bits
             row{txtf::utf8 | txtf::bom_on, txtf::utf8 | txtf::bom_on},
             row{txtf::utf32 | 0xC0, txtf::utf32},          // two line ends at once
             row{txtf::utf32 | txtf::cr, txtf::utf32 | txtf::cr},
             row{txtf::utf16 | 0xC00, txtf::utf16},         // both byte orders
             row{txtf::utf16 | txtf::big_endian | txtf::lf, txtf::utf16 | txtf::big_endian | txtf::lf},
             row{txtf::utf8 | 0x200 | 0x1000 | 0x80000000u, txtf::utf8},  // bits outside the fields
             row{0xFFFFFFFFu, 0x0},
         }) {
        EXPECT_EQ(txtf::normalise_mode(given), normal) << std::hex << given;
        auto loc = text_locale(given);
        // The constructor has to apply the same rule, so mode() gives the normal form and not the
        // number passed in. The cast to a reference throws if the locale holds some other facet.
        EXPECT_EQ(dynamic_cast<txtf::codecvt<wchar_t> const&>(facet(loc)).mode(), normal);
    }
}

TEST(txtf_write, encodings_marks_and_line_ends) {
    struct row {
        std::uint32_t mode;
        std::wstring text;
        std::string expected;
    };
    // With no mark or line-end bits given, a mark is written and a line feed becomes CR LF, so
    // "A\n" in UTF-16 starts with FF FE and ends with 0D 00 0A 00. The mark goes out with the
    // first character written, which is why a text of one dropped CR gives no bytes at all. What
    // cannot be encoded becomes U+FFFD: FD FF in little-endian UTF-16, EF BF BD in UTF-8.
    const row rows[] = {
        {txtf::utf16, L"A\n", bytes({0xFF, 0xFE, 0x41, 0x00, 0x0D, 0x00, 0x0A, 0x00})},
        {txtf::utf16 | txtf::big_endian, L"A\n", bytes({0xFE, 0xFF, 0x00, 0x41, 0x00, 0x0D, 0x00, 0x0A})},
        {txtf::utf16 | txtf::bom_off | txtf::lf, L"\u00E9\n", bytes({0xE9, 0x00, 0x0A, 0x00})},
        {txtf::utf8, L"A\n", bytes({0xEF, 0xBB, 0xBF, 0x41, 0x0D, 0x0A})},
        {txtf::utf8 | txtf::bom_off | txtf::lf, L"\u00E9\u20AC\n", bytes({0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0x0A})},
        {txtf::utf8 | txtf::bom_off | txtf::cr, L"a\nb", bytes({0x61, 0x0D, 0x62})},
        {txtf::utf32, L"A", bytes({0xFF, 0xFE, 0x00, 0x00, 0x41, 0x00, 0x00, 0x00})},
        {txtf::utf32 | txtf::big_endian | txtf::bom_off | txtf::cr, L"A\n",
         bytes({0x00, 0x00, 0x00, 0x41, 0x00, 0x00, 0x00, 0x0D})},
        // CR characters of the text are dropped: line ends come from the LF.
        {txtf::utf16 | txtf::bom_off, L"a\r\nb\r", bytes({0x61, 0x00, 0x0D, 0x00, 0x0A, 0x00, 0x62, 0x00})},
        {txtf::utf16, L"\r", ""},
        // Non-characters at the end of a plane.
        {txtf::utf16 | txtf::bom_off, L"\uFFFE\uFFFF", bytes({0xFD, 0xFF, 0xFD, 0xFF})},
        {txtf::utf8 | txtf::bom_off, wide(U"\U0001FFFE"), bytes({0xEF, 0xBF, 0xBD})},
        // Supplementary characters, and surrogates that do not pair.
        {txtf::utf8 | txtf::bom_off, wide(U"\U0001F600"), bytes({0xF0, 0x9F, 0x98, 0x80})},
        {txtf::utf16 | txtf::bom_off, wide(U"\U0001F600"), bytes({0x3D, 0xD8, 0x00, 0xDE})},
        {txtf::utf32 | txtf::bom_off | txtf::big_endian, wide(U"\U0001F600"), bytes({0x00, 0x01, 0xF6, 0x00})},
        {txtf::utf8 | txtf::bom_off, std::wstring(1, wchar_t(0xDC00)), bytes({0xEF, 0xBF, 0xBD})},
        {txtf::utf8 | txtf::bom_off, std::wstring{wchar_t(0xD83D), L'A'}, bytes({0xEF, 0xBF, 0xBD, 0x41})},
        // The automatic mode writes narrow text, without a mark.
        {txtf::auto_detect, L"ab\n", bytes({0x61, 0x62, 0x0D, 0x0A})},
    };
    for (auto const& r : rows)
        EXPECT_EQ(encode(r.mode, r.text), r.expected) << "mode " << std::hex << r.mode;
}

TEST(txtf_write, narrow_text_goes_through_the_locale_code_page) {
    auto code_page = test_code_page_locale();
    // The test code page has the euro sign at 0x80 and writes U+4E41 as the two bytes 81 41. The
    // line end is still CR LF, as no line-end bits are set.
    EXPECT_EQ(encode(txtf::narrow, L"a\u20AC\u00E9\u4E41\n", code_page),
              bytes({0x61, 0x80, 0xE9, 0x81, 0x41, 0x0D, 0x0A}));
    // What the code page lacks becomes '?'.
    EXPECT_EQ(encode(txtf::narrow | txtf::lf, L"\u0100x\n" + wide(U"\U0001F600"), code_page),
              bytes({'?', 'x', 0x0A, '?'}));
}

TEST(txtf_write, a_surrogate_pair_split_across_calls_is_joined) {
    auto loc = text_locale(txtf::utf16 | txtf::bom_off);
    std::mbstate_t state{};
    char out[8];
    char* to_next;
    const wchar_t* from_next;
    // The two halves of U+1F600, passed one at a time, as happens when a stream's buffer ends
    // between them.
    const wchar_t high = wchar_t(0xD83D), low = wchar_t(0xDE00);

    auto r = facet(loc).out(state, &high, &high + 1, from_next, out, out + 8, to_next);
    EXPECT_EQ(r, std::codecvt_base::partial);
    EXPECT_EQ(from_next, &high + 1);  // taken, and kept in the state
    EXPECT_EQ(to_next, out);
    EXPECT_EQ(st::word(state) >> st::split_shift & 3, st::split_high_surrogate);
    // Closing the file now would lose half a character.
    std::mbstate_t copy = state;
    // Works on a copy, so that this early attempt leaves the real state with its high surrogate
    // for the next call.
    EXPECT_EQ(facet(loc).unshift(copy, out, out + 8, to_next), std::codecvt_base::error);

    r = facet(loc).out(state, &low, &low + 1, from_next, out, out + 8, to_next);
    EXPECT_EQ(r, std::codecvt_base::ok);
    EXPECT_EQ(std::string(out, to_next), bytes({0x3D, 0xD8, 0x00, 0xDE}));
    // Once the pair is joined nothing is pending, so the same call succeeds and writes no bytes.
    EXPECT_EQ(facet(loc).unshift(state, out, out + 8, to_next), std::codecvt_base::ok);
    EXPECT_EQ(to_next, out);

    // A high surrogate kept from the last call and followed by something else.
    std::mbstate_t other{};
    const wchar_t a = L'A';
    facet(loc).out(other, &high, &high + 1, from_next, out, out + 8, to_next);
    r = facet(loc).out(other, &a, &a + 1, from_next, out, out + 8, to_next);
    EXPECT_EQ(r, std::codecvt_base::ok);
    // The kept half cannot pair with a letter, so it is written as U+FFFD, and the letter follows
    // in the same call: two bytes for each.
    EXPECT_EQ(std::string(out, to_next), bytes({0xFD, 0xFF, 0x41, 0x00}));
}

TEST(txtf_write, a_character_that_does_not_fit_is_left_for_the_next_call) {
    auto loc = text_locale(txtf::utf16);
    const std::wstring text = L"AB\n";
    std::mbstate_t state{};
    char out[16];
    char* to_next;
    const wchar_t* from_next;
    // The mark and the first letter need 4 bytes.
    auto r = facet(loc).out(state, text.data(), text.data() + 3, from_next, out, out + 3, to_next);
    EXPECT_EQ(r, std::codecvt_base::partial);
    EXPECT_EQ(from_next, text.data());
    EXPECT_EQ(to_next, out);
    // Mark and letter go together or not at all. Had the state noted the mark here, the next call
    // would leave it out and the file would have none.
    EXPECT_EQ(st::word(state), 0u);  // no mark recorded as written

    // Seven bytes take the mark, A and B, six in all. The line feed turns into four bytes, and its
    // CR is not written alone into what is left.
    r = facet(loc).out(state, text.data(), text.data() + 3, from_next, out, out + 7, to_next);
    EXPECT_EQ(r, std::codecvt_base::partial);
    EXPECT_EQ(from_next, text.data() + 2);  // the line end needs 4 more
    EXPECT_EQ(std::string(out, to_next), bytes({0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00}));

    // The state knows that the mark is out, so this call writes just the line end, and four bytes
    // are exactly enough.
    r = facet(loc).out(state, from_next, text.data() + 3, from_next, out, out + 4, to_next);
    EXPECT_EQ(r, std::codecvt_base::ok);
    EXPECT_EQ(std::string(out, to_next), bytes({0x0D, 0x00, 0x0A, 0x00}));
}

TEST(txtf_write, the_state_records_encoding_mark_order_and_line_style) {
    auto loc = text_locale(txtf::utf16 | txtf::big_endian | txtf::lf);
    std::mbstate_t state{};
    const std::wstring text = L"a\n";
    char out[16];
    char* to_next;
    const wchar_t* from_next;
    facet(loc).out(state, text.data(), text.data() + 2, from_next, out, out + 16, to_next);
    std::uint32_t word = st::word(state);
    // Writing fills the same state fields that reading does: the mark counts as seen once it is
    // written, and the byte order and line style are those of the mode.
    EXPECT_EQ(word & st::mark_mask, st::mark_seen);
    EXPECT_EQ(word >> st::byte_order_shift & 3, st::order_big);
    EXPECT_EQ(word >> st::line_style_shift & 7, st::style_lf);

    // The automatic mode chooses narrow text once and records it.
    auto automatic = text_locale(txtf::auto_detect);
    std::mbstate_t narrow_state{};
    // Converts the letter alone. That is enough for the choice of narrow text to be made and noted
    // in the state.
    facet(automatic).out(narrow_state, text.data(), text.data() + 1, from_next, out, out + 16, to_next);
    EXPECT_EQ(st::word(narrow_state) & st::encoding_mask, st::enc_narrow);
    EXPECT_EQ(st::word(narrow_state) & st::mark_mask, st::mark_none);
}

TEST(txtf_read, files_of_every_encoding) {
    struct row {
        const char* name;
        std::uint32_t mode;
        std::string in;
        std::wstring expected;
        std::uint32_t encoding;  // recorded in the state (the automatic mode only)
    };
    // Units that are no character give one U+FFFD each and reading goes on: in the explicit UTF-32
    // row these are 0x110000, above the last code point, and 0xD800, a surrogate. In the
    // non-characters row FFFE and FFFF are single units, while DBFF DFFE is a pair for U+10FFFE
    // and so gives one U+FFFD, not two.
    const row rows[] = {
        {"utf-16 le with mark", 0, bytes({0xFF, 0xFE, 0x41, 0x00, 0x0D, 0x00, 0x0A, 0x00}), L"A\n", st::enc_utf16},
        {"utf-16 be with mark", 0, bytes({0xFE, 0xFF, 0x00, 0x41, 0x00, 0x0A}), L"A\n", st::enc_utf16},
        {"utf-8 with mark", 0, bytes({0xEF, 0xBB, 0xBF, 0x41, 0x0D, 0x0A}), L"A\n", st::enc_utf8},
        {"utf-8 without mark", 0, "A\r\n", L"A\n", 0},
        {"utf-8 found from the content", 0, "h\xC3\xA9!", L"h\u00E9!", st::enc_utf8},
        {"utf-32 le", 0, bytes({0xFF, 0xFE, 0x00, 0x00, 0x41, 0x00, 0x00, 0x00}), L"A", st::enc_utf32},
        {"utf-32 be", 0, bytes({0x00, 0x00, 0xFE, 0xFF, 0x00, 0x00, 0x00, 0x41}), L"A", st::enc_utf32},
        {"empty", 0, "", L"", 0},
        {"explicit utf-16 takes its mark", txtf::utf16, bytes({0xFF, 0xFE, 0x41, 0x00}), L"A", 0},
        {"explicit utf-16 without marks keeps U+FEFF", txtf::utf16 | txtf::bom_off,
         bytes({0xFF, 0xFE, 0x41, 0x00}), L"\uFEFFA", 0},
        {"explicit utf-16 big-endian", txtf::utf16 | txtf::big_endian, bytes({0x00, 0x41, 0x00, 0x0A}), L"A\n", 0},
        {"explicit utf-8 takes its mark", txtf::utf8, bytes({0xEF, 0xBB, 0xBF, 0xC3, 0xA9}), L"\u00E9", 0},
        {"explicit utf-32", txtf::utf32, bytes({0x41, 0, 0, 0, 0, 0, 0x11, 0, 0x00, 0xD8, 0, 0}), L"A\uFFFD\uFFFD", 0},
        {"utf-16 unpaired surrogates", 0, bytes({0xFF, 0xFE, 0x00, 0xDC, 0x3D, 0xD8, 0x41, 0x00}), L"\uFFFD\uFFFDA", st::enc_utf16},
        {"utf-16 pair", 0, bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}), wide(U"\U0001F600"), st::enc_utf16},
        {"non-characters", 0, bytes({0xFF, 0xFE, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xDB, 0xFE, 0xDF}), L"\uFFFD\uFFFD\uFFFD", st::enc_utf16},
    };
    for (auto const& r : rows) {
        auto got = decode(r.mode, r.in);
        EXPECT_EQ(got.text, r.expected) << r.name;
        EXPECT_EQ(got.result, std::codecvt_base::ok) << r.name;
        // The mark counts as consumed although it gives no character.
        EXPECT_EQ(got.consumed, r.in.size()) << r.name;
        EXPECT_EQ(got.state & st::encoding_mask, r.encoding) << r.name;
    }
}

TEST(txtf_read, marks_and_byte_orders_are_recorded) {
    auto le16 = decode(0, bytes({0xFF, 0xFE, 0x41, 0x00}));
    EXPECT_EQ(le16.state & st::mark_mask, st::mark_seen);
    EXPECT_EQ(le16.state >> st::byte_order_shift & 3, st::order_little);
    auto be32 = decode(0, bytes({0x00, 0x00, 0xFE, 0xFF}));
    EXPECT_EQ(be32.state >> st::byte_order_shift & 3, st::order_big);
    auto none = decode(0, "plain");
    EXPECT_EQ(none.state & st::mark_mask, st::mark_none);
    // FF FE 00 00 is a UTF-32 mark, not UTF-16 followed by U+0000.
    auto four = decode(0, bytes({0xFF, 0xFE, 0x00, 0x00}));
    // Read as UTF-16, the last two bytes would give a text of one zero character, so the empty
    // text tells the two readings apart.
    EXPECT_EQ(four.text, L"");
    EXPECT_EQ(four.state & st::encoding_mask, st::enc_utf32);
}

TEST(txtf_read, line_ends) {
    struct row {
        std::uint32_t mode;
        std::string in;
        std::wstring expected;
        std::uint32_t style;
    };
    // The first line end sets the style and a different one later turns it into mixed. With the lf
    // mode a CR LF is not taken as a pair: both become a line feed, so "a\r\n" gives two, and the
    // style is mixed.
    for (auto const& r : {
             row{0, "a\r\nb\r\n", L"a\nb\n", st::style_crlf},
             row{0, "a\nb\n", L"a\nb\n", st::style_lf},
             row{0, "a\rb\r", L"a\nb\n", st::style_cr},  // the last CR: seen, style from the first
             row{0, "a\r\nb\nc\rd", L"a\nb\nc\nd", st::style_mixed},
             row{0, "\r\r", L"\n\n", st::style_cr},
             row{txtf::crlf, "a\r\n", L"a\n", st::style_crlf},
             row{txtf::lf, "a\r\n", L"a\n\n", st::style_mixed},
             row{txtf::lf, "a\nb\n", L"a\nb\n", st::style_lf},
             row{txtf::cr, "a\rb", L"a\nb", st::style_cr},
         }) {
        auto got = decode(r.mode, r.in);
        EXPECT_EQ(got.text, r.expected) << r.in;
        EXPECT_EQ(got.state >> st::line_style_shift & 7, r.style) << r.in;
    }
}

TEST(txtf_read, a_cr_lf_pair_split_across_calls_gives_one_line_feed) {
    auto loc = text_locale(0);
    std::mbstate_t state{};
    const std::string in = "a\r\nb";
    wchar_t out[8];
    wchar_t* to_next;
    const char* from_next;
    // Passes "a\r" alone. The CR gives its line feed at once, without waiting to see what follows.
    facet(loc).in(state, in.data(), in.data() + 2, from_next, out, out + 8, to_next);
    EXPECT_EQ(std::wstring(out, to_next), L"a\n");
    // The state remembers the CR, so the LF that opens this call is taken without a second line
    // feed, and b is all that comes out.
    facet(loc).in(state, in.data() + 2, in.data() + 4, from_next, out, out + 8, to_next);
    EXPECT_EQ(std::wstring(out, to_next), L"b");
}

TEST(txtf_read, narrow_text_is_recognised_mid_file) {
    auto code_page = test_code_page_locale();
    // ASCII first, read the same either way; the euro byte is not UTF-8.
    auto got = decode(0, "plain text\r\nprice: 5 \x80, caf\xE9", code_page);
    EXPECT_EQ(got.text, L"plain text\nprice: 5 \u20AC, caf\u00E9");
    EXPECT_EQ(got.state & st::encoding_mask, st::enc_narrow);
    // A two-byte character of the code page.
    EXPECT_EQ(decode(0, "x\x81\x41y", code_page).text, L"x\u4E41y");
    // The code page has no character for 0x82. It becomes U+FFFD and reading goes on with the next
    // byte.
    EXPECT_EQ(decode(txtf::narrow, "\x82z", code_page).text, L"\uFFFDz");
    // UTF-8 met first: the rest is UTF-8, and a stray byte is U+FFFD.
    auto utf8 = decode(0, "caf\xC3\xA9 \x80", code_page);
    // The choice is made once: after C3 A9 has settled UTF-8, the byte 0x80 is no longer read as
    // the euro sign.
    EXPECT_EQ(utf8.text, L"caf\u00E9 \uFFFD");
    EXPECT_EQ(utf8.state & st::encoding_mask, st::enc_utf8);
}

TEST(txtf_read, a_character_cut_off_asks_for_more) {
    // The mark is taken; the half character stays unconsumed.
    auto got = decode(0, bytes({0xFF, 0xFE, 0x41}));
    // The third byte is not 0, so FF FE is settled as a UTF-16 mark and its two bytes are taken.
    // 0x41 is half a unit and waits for the other half.
    EXPECT_EQ(got.text, L"");
    EXPECT_EQ(got.result, std::codecvt_base::partial);
    EXPECT_EQ(got.consumed, 2u);
    EXPECT_EQ(decode(0, bytes({0xFF})).result, std::codecvt_base::partial);
    // FF FE could still become FF FE 00 00.
    auto mark = decode(0, bytes({0xFF, 0xFE}));
    EXPECT_EQ(mark.result, std::codecvt_base::partial);
    // Nothing is taken while the mark is open, so the caller offers FF FE again together with the
    // bytes that follow and the choice can still fall on UTF-32.
    EXPECT_EQ(mark.consumed, 0u);
    // The letter is delivered, while C3 starts a two-byte sequence and stays behind.
    EXPECT_EQ(decode(0, bytes({0x41, 0xC3})).text, L"A");
    // A high surrogate followed by half a unit: whether it pairs is not known before the next byte
    // comes.
    EXPECT_EQ(decode(txtf::utf16, bytes({0x3D, 0xD8, 0x00})).result, std::codecvt_base::partial);
    // Two bytes that cannot begin a mark are read at once.
    EXPECT_EQ(decode(0, bytes({0xFF, 0x41})).result, std::codecvt_base::ok);
}

TEST(txtf_read, a_supplementary_character_into_a_one_character_buffer) {
    auto loc = text_locale(0);
    std::mbstate_t state{};
    const std::string in = bytes({0xF0, 0x9F, 0x98, 0x80, 0x41});
    // Room for one wide character, which is less than this code point needs where wchar_t has 16
    // bits.
    wchar_t out[1];
    wchar_t* to_next;
    const char* from_next;
    auto r = facet(loc).in(state, in.data(), in.data() + in.size(), from_next, out, out + 1, to_next);
    EXPECT_EQ(r, std::codecvt_base::partial);
    if constexpr (sizeof(wchar_t) == 2) {
        // The high surrogate now, the low one with the character's last byte.
        EXPECT_EQ(out[0], wchar_t(0xD83D));
        // Three of the four bytes are taken with the high surrogate. The last one stays in the
        // input, so the next call has something to read when it delivers the low one.
        EXPECT_EQ(from_next, in.data() + 3);
        r = facet(loc).in(state, from_next, in.data() + in.size(), from_next, out, out + 1, to_next);
        // Partial again, because the letter after the pair is still waiting and the buffer is
        // full.
        EXPECT_EQ(r, std::codecvt_base::partial);
        EXPECT_EQ(out[0], wchar_t(0xDE00));
        EXPECT_EQ(from_next, in.data() + 4);
    } else {
        EXPECT_EQ(static_cast<char32_t>(out[0]), U'\U0001F600');
        EXPECT_EQ(from_next, in.data() + 4);
    }
    r = facet(loc).in(state, from_next, in.data() + in.size(), from_next, out, out + 1, to_next);
    EXPECT_EQ(r, std::codecvt_base::ok);
    EXPECT_EQ(out[0], L'A');
}

TEST(txtf_read, strict_and_lenient_utf8) {
    using kiv::txtf::details::decode_utf8;
    using kiv::txtf::details::need_more;
    // The length is the number of bytes a reader moves on by, for bad input too: in E2 82 41 two
    // bytes are given up and 0x41 is read next. Strict decoding feeds the choice of encoding a
    // tighter test than the lenient form, which also takes over-long forms and sequences of five
    // and six bytes.
    struct row {
        std::string in;
        std::int32_t strict_value;
        std::size_t strict_length;
        std::int32_t lenient_value;
        std::size_t lenient_length;
    };
    // In the lenient form a pair written as two three-byte sequences is joined: ED A0 BD is 0xD83D
    // and ED B8 80 is 0xDE00, together 0x1F600 with length 6. The strict form gives up the first
    // three bytes as U+FFFD instead.
    const row rows[] = {
        {"A", 'A', 1, 'A', 1},
        {"\x80", 0xFFFD, 1, 0xFFFD, 1},
        {"\xC0\x80", 0xFFFD, 1, 0x0000, 2},           // over-long two-byte forms
        {"\xC3\xA9", 0xE9, 2, 0xE9, 2},
        {"\xE0\x80\x80", 0xFFFD, 3, 0x0000, 3},       // over-long three-byte form
        {"\xF0\x80\x80\x80", 0xFFFD, 4, 0x0000, 4},   // over-long four-byte form
        {"\xED\xA0\x80", 0xFFFD, 3, need_more, 0},    // a high surrogate waits for its partner
        {"\xED\xA0\xBD\xED\xB8\x80", 0xFFFD, 3, 0x1F600, 6},
        {"\xED\xA0\xBD\x41", 0xFFFD, 3, 0xFFFD, 3},
        {"\xED\xB8\x80", 0xFFFD, 3, 0xFFFD, 3},       // a lone low surrogate
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, 0x10FFFF, 4},
        {"\xF4\x90\x80\x80", 0xFFFD, 4, 0xFFFD, 4},   // above U+10FFFF
        {"\xF5\x80\x80\x80", 0xFFFD, 4, 0xFFFD, 4},
        {"\xF8\x80\x80\x80\x81", 0xFFFD, 5, 0x0001, 5},  // five bytes
        {"\xFC\x80\x80\x80\x80\x81", 0xFFFD, 6, 0x0001, 6},
        {"\xF8\x88\x80\x80\x80", 0xFFFD, 5, 0xFFFD, 5},  // U+200000
        {"\xE2\x82", need_more, 0, need_more, 0},
        {"\xE2\x41", 0xFFFD, 1, 0xFFFD, 1},           // cut short by a byte that is not a continuation
        {"\xE2\x82\x41", 0xFFFD, 2, 0xFFFD, 2},
    };
    for (auto const& r : rows) {
        auto s = decode_utf8(r.in.data(), r.in.data() + r.in.size(), true);
        EXPECT_EQ(s.value, r.strict_value) << "strict " << testing::PrintToString(r.in);
        // With need_more there is no length to compare, so the 0 in those rows is not checked.
        if (s.value != need_more) {
            EXPECT_EQ(s.length, r.strict_length) << testing::PrintToString(r.in);
        }
        auto l = decode_utf8(r.in.data(), r.in.data() + r.in.size(), false);
        EXPECT_EQ(l.value, r.lenient_value) << "lenient " << testing::PrintToString(r.in);
        if (l.value != need_more) {
            EXPECT_EQ(l.length, r.lenient_length) << testing::PrintToString(r.in);
        }
    }
    // A real U+FFFD is a character, not a decoding failure.
    auto real = decode_utf8("\xEF\xBF\xBD", "\xEF\xBF\xBD" + 3, true);
    // The value 0xFFFD is the same for a real character and for a failure, so valid is what tells
    // them apart. Below, the real one also settles the text as UTF-8.
    EXPECT_TRUE(real.valid);
    EXPECT_EQ(decode(0, "\xEF\xBF\xBD").state & st::encoding_mask, st::enc_utf8);
}

TEST(txtf_read, length_counts_the_bytes_of_whole_characters) {
    auto loc = text_locale(0);
    const std::string in = bytes({0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00, 0x43});
    std::mbstate_t state{};
    // The answer is in bytes though the limit is in characters: the mark gives no character but
    // its two bytes count, and with the two of A that makes 4.
    EXPECT_EQ(facet(loc).length(state, in.data(), in.data() + in.size(), 1), 4);
    // length moves the state on as a read would, so each question starts from a fresh one.
    // Otherwise the mark at the front would be met by a state that is already past it.
    state = {};
    EXPECT_EQ(facet(loc).length(state, in.data(), in.data() + in.size(), 5), 6);  // not the half unit
    state = {};
    const std::string crlf = "a\r\nb";
    // The second character is the line feed that the CR gives at once, so two bytes are enough.
    // The LF after it is left for the next call.
    EXPECT_EQ(facet(loc).length(state, crlf.data(), crlf.data() + crlf.size(), 2), 2);
}

TEST(txtf_sizes, max_length_and_encoding_by_mode) {
    auto code_page = test_code_page_locale();  // max_length 2, encoding 0
    struct row {
        std::uint32_t mode;
        int max_length;
        int encoding;
    };
    // max_length is the longest output for one character plus the mark. UTF-8 has 6, or 9 with its
    // mark; UTF-32 has 8 for CR LF, or 12 with its mark; narrow text doubles the code page's 2 for
    // CR LF. The automatic mode takes the largest that can occur: with lf that is the 9 of UTF-8,
    // as UTF-32 needs just 8. For encoding, -1 means that it depends on the state, 0 that the
    // length varies, and a positive number is a fixed width, as for UTF-32 without mark and with
    // CR alone.
    for (auto [mode, max_length, encoding] : {
             row{txtf::utf8, 9, -1},
             row{txtf::utf8 | txtf::bom_off, 6, -1},
             row{txtf::utf8 | txtf::bom_off | txtf::lf, 6, 0},
             row{txtf::utf16, 6, -1},
             row{txtf::utf16 | txtf::bom_off | txtf::crlf, 4, 0},
             row{txtf::utf32, 12, -1},
             row{txtf::utf32 | txtf::lf, 8, -1},
             row{txtf::utf32 | txtf::bom_off, 8, -1},
             row{txtf::utf32 | txtf::bom_off | txtf::cr, 4, 4},
             row{txtf::narrow, 4, -1},
             row{txtf::narrow | txtf::lf, 2, 0},
             row{txtf::narrow | txtf::crlf, 4, 0},
             row{txtf::auto_detect, 12, -1},
             row{txtf::auto_detect | txtf::bom_off, 8, -1},
             row{txtf::auto_detect | txtf::lf, 9, -1},
             row{txtf::auto_detect | txtf::bom_off | txtf::lf, 6, 0},
         }) {
        // The code page is the base here because the sizes of narrow text come from it.
        auto loc = text_locale(mode, code_page);
        EXPECT_EQ(facet(loc).max_length(), max_length) << std::hex << mode;
        EXPECT_EQ(facet(loc).encoding(), encoding) << std::hex << mode;
        // A file stream may skip the conversion when this is true, and then marks and line ends
        // would go untreated.
        EXPECT_FALSE(facet(loc).always_noconv());
    }
}
