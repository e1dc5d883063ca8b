// A small code page for the tests of narrow text, standing in for a
// Windows code page in a locale's wide/narrow facet:
//   00-7F ASCII; 80 the euro sign; 81 xx a two-byte character U+4E00 + xx;
//   82 undefined; A0-FF Latin-1.
#pragma once

#include <cwchar>
#include <locale>

// Converts between bytes and wide characters one character at a time, by arithmetic and range
// checks alone. Both directions stop at the first character that is cut off, has no room or has no
// mapping, and hand back how far they got. The conversion state is never used, so a two-byte
// character split between calls must be offered again from its first byte.
class test_code_page : public std::codecvt<wchar_t, char, std::mbstate_t> {
public:
    explicit test_code_page(std::size_t refs = 0) : std::codecvt<wchar_t, char, std::mbstate_t>(refs) {}

protected:
    bool do_always_noconv() const noexcept override { return false; }
    int do_max_length() const noexcept override { return 2; }
    // Zero tells the stream library that the number of bytes per character varies, so it cannot
    // compute file offsets from character counts.
    int do_encoding() const noexcept override { return 0; }

    result do_in(state_type&, const char* from, const char* from_end, const char*& from_next,
                 wchar_t* to, wchar_t* to_end, wchar_t*& to_next) const override {
        result r = ok;
        while (from < from_end) {
            if (to == to_end) {
                r = partial;
                break;
            }
            // Where char is signed, 0x81 would be negative and miss every comparison below.
            auto b = static_cast<unsigned char>(*from);
            if (b == 0x81) {
                // The lone lead byte stays unconsumed, so the caller can retry once its second
                // byte has arrived.
                if (from_end - from < 2) {
                    r = partial;
                    break;
                }
                *to++ = static_cast<wchar_t>(0x4E00 + static_cast<unsigned char>(from[1]));
                from += 2;
                continue;
            }
            if (b == 0x82 || (b > 0x80 && b < 0xA0)) {
                r = error;
                break;
            }
            *to++ = b == 0x80 ? L'\u20AC' : static_cast<wchar_t>(b);
            ++from;
        }
        from_next = from;
        to_next = to;
        return r;
    }

    result do_out(state_type&, const wchar_t* from, const wchar_t* from_end,
                  const wchar_t*& from_next, char* to, char* to_end, char*& to_next) const override {
        result r = ok;
        for (; from < from_end; ++from) {
            auto c = static_cast<unsigned long>(*from);
            bool two = c >= 0x4E00 && c <= 0x4EFF;
            // Room for the whole character is checked first: U+4E41 becomes 81 41 or nothing,
            // never a stray 81.
            if (to_end - to < (two ? 2 : 1)) {
                r = partial;
                break;
            }
            if (two) {
                *to++ = '\x81';
                *to++ = static_cast<char>(c - 0x4E00);
            } else if (c == 0x20AC) {
                *to++ = '\x80';
            } else if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
                *to++ = static_cast<char>(c);
            } else {
                r = error;
                break;
            }
        }
        from_next = from;
        to_next = to;
        return r;
    }

    int do_length(state_type&, const char* from, const char* end, std::size_t max) const override {
        const char* p = from;
        // Here max counts wide characters, not bytes: 41 81 42 43 with max 2 gives 3.
        for (; p < end && max > 0; --max) p += static_cast<unsigned char>(*p) == 0x81 && end - p >= 2 ? 2 : 1;
        return static_cast<int>(p - from);
    }
};

// The classic locale with the test code page as its wide/narrow facet.
inline std::locale test_code_page_locale() {
    // The locale owns the facet and deletes it, because its reference count starts at 0.
    return std::locale(std::locale::classic(), new test_code_page);
}
