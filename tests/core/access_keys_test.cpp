// Access keys chosen for a page's texts: one per text, never twice, and the
// text itself given back without its key.
#include "ui/access_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Marks small groups of texts with an access_keys object, compares the results, and strips the
// marks again to show that the text survives. The object remembers the keys it has handed out, so
// each case starts with a new one, and the order of the mark calls decides which text gets which
// letter. The last test parses ready-made strings and needs no such object.
TEST(access_keys, each_text_gets_a_key_no_earlier_text_took) {
    struct case_row {
        char const* what;
        std::vector<std::wstring> texts;
        std::vector<std::wstring> marked;
    };
    // Install takes I, so Installation moves on to its n. In R&D the R is marked and the text's
    // own ampersand doubled, giving &R&&D; Rest then finds R taken and marks its e.
    for (case_row const& row : {
             case_row{"first letters", {L"< Back", L"Next", L"Cancel"}, {L"< &Back", L"&Next", L"&Cancel"}},
             case_row{"a later word's first letter before an inner letter",
                      {L"Next", L"New Folder"},
                      {L"&Next", L"New &Folder"}},
             case_row{"any free letter when every word's first is taken",
                      {L"Install", L"Installation"},
                      {L"&Install", L"I&nstallation"}},
             case_row{"case is one key", {L"exit", L"Exit now"}, {L"&exit", L"Exit &now"}},
             case_row{"an ampersand of the text is doubled", {L"R&D", L"Rest"}, {L"&R&&D", L"R&est"}},
             case_row{"Cyrillic letters and their case",
                      {L"Далее", L"далее"},
                      {L"&Далее", L"д&алее"}},
             case_row{"German letters", {L"Über", L"über"}, {L"&Über", L"ü&ber"}},
             case_row{"a text without letters gets a suffix", {L"\u6b21\u3078"}, {L"\u6b21\u3078 (&A)"}},
         }) {
        access_keys keys;
        std::vector<std::wstring> marked;
        for (std::wstring const& text : row.texts) marked.push_back(keys.mark(text));
        EXPECT_EQ(marked, row.marked) << row.what;
        for (std::size_t n = 0; n < marked.size(); ++n)
            EXPECT_EQ(without_access_key(marked[n]), row.texts[n]) << row.what;
    }
}

TEST(access_keys, a_text_without_letters_borrows_the_key_of_its_english_text) {
    access_keys keys;
    EXPECT_EQ(keys.mark(L"\u30ad\u30e3\u30f3\u30bb\u30eb", L"Cancel"), L"\u30ad\u30e3\u30f3\u30bb\u30eb (&C)");
    EXPECT_EQ(keys.mark(L"\u6b21\u3078", L"Cancel"), L"\u6b21\u3078 (&A)") << "C is taken: the next free letter";
    // Here the suffix stands before a trailing arrow, not at the end; removing it takes one of the
    // spaces around it too, so a single space is left.
    EXPECT_EQ(access_key_of(L"\u6b21\u3078 (&N) >"), L'N');
    EXPECT_EQ(without_access_key(L"\u6b21\u3078 (&N) >"), L"\u6b21\u3078 >");
}

TEST(access_keys, thirty_six_texts_take_every_key_then_none_is_left) {
    access_keys keys;
    for (int n = 0; n < 36; ++n) EXPECT_NE(access_key_of(keys.mark(L"\u6b21")), 0) << n;
    // With no key free the text comes back unchanged, without a suffix.
    EXPECT_EQ(keys.mark(L"\u6b21"), L"\u6b21");
    EXPECT_TRUE(keys.taken(L'z'));
}

TEST(access_keys, the_key_a_shown_text_marks) {
    struct case_row {
        std::wstring shown;
        wchar_t key;
        std::wstring text;
    };
    // Ampersands are read in pairs from the left: in R&&&D the first two are one literal ampersand
    // and the third marks D. One at the very end marks nothing and stays in the text.
    for (case_row const& row : {case_row{L"&Next >", L'N', L"Next >"}, case_row{L"R&&D", 0, L"R&D"},
                                case_row{L"R&&&D", L'D', L"R&D"}, case_row{L"plain", 0, L"plain"},
                                case_row{L"&\u00fcber", 0x00DC, L"\u00fcber"}, case_row{L"end&", 0, L"end&"}}) {
        EXPECT_EQ(access_key_of(row.shown), row.key) << std::string(row.shown.begin(), row.shown.end());
        EXPECT_EQ(without_access_key(row.shown), row.text);
    }
}
