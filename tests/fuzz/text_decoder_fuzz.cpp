// Fuzz target of the text-file facet's reading: any bytes, in any mode, fed
// in pieces of any size into output buffers of any size, must decode without
// an error, to the same text as in one piece, to valid characters only, and
// write back and read again unchanged in UTF-8, UTF-16 and UTF-32.
#include "text/txtf_codecvt.h"

#include "fuzz_support.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace txtf = kiv::txtf;
using base_facet = std::codecvt<wchar_t, char, std::mbstate_t>;

using fuzz::check;

namespace {

std::locale text_locale(std::uint32_t mode) {
    return std::locale(std::locale::classic(), new txtf::codecvt<wchar_t>(mode, std::locale::classic()));
}

// Decodes `bytes` as a file buffer would: `chunk` more bytes at a time, what
// the facet leaves unconsumed offered again with the next ones.
std::wstring decode(base_facet const& facet, std::string const& bytes, std::size_t chunk,
                    std::size_t out_size) {
    std::mbstate_t state{};
    std::wstring text, buffer(out_size, L'\0');
    const char* const begin = bytes.data();
    std::size_t pos = 0, available = std::min(chunk, bytes.size());
    for (;;) {
        const char* from = begin + pos;
        const char* end = begin + available;
        const char* from_next = nullptr;
        wchar_t* to_next = nullptr;
        auto r = facet.in(state, from, end, from_next, buffer.data(), buffer.data() + out_size, to_next);
        check(r != std::codecvt_base::error);
        check(from_next >= from && from_next <= end);
        check(to_next >= buffer.data() && to_next <= buffer.data() + out_size);
        text.append(buffer.data(), to_next);
        pos = static_cast<std::size_t>(from_next - begin);
        const bool progress = from_next != from || to_next != buffer.data();
        if (!progress && available == bytes.size()) break;  // the rest is an incomplete character
        if (!progress || from_next == end) available = std::min(available + chunk, bytes.size());
    }
    return text;
}

// Code points only (32-bit wchar_t) or well-formed UTF-16, never U+xxFFFE/F.
void check_valid(std::wstring const& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<std::uint32_t>(text[i]);
        if (sizeof(wchar_t) == 2 && c >= 0xD800 && c <= 0xDBFF) {
            check(i + 1 < text.size());
            auto low = static_cast<std::uint32_t>(text[++i]);
            check(low >= 0xDC00 && low <= 0xDFFF);
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        } else {
            check(c < 0xD800 || c > 0xDFFF);
        }
        check(c <= 0x10FFFF && (c & 0xFFFE) != 0xFFFE);
    }
}

std::string encode(base_facet const& facet, std::wstring const& text) {
    std::mbstate_t state{};
    std::string out(text.size() * static_cast<std::size_t>(facet.max_length()) + 1, '\0');
    const wchar_t* from_next = nullptr;
    char* to_next = nullptr;
    auto r = facet.out(state, text.data(), text.data() + text.size(), from_next, out.data(),
                       out.data() + out.size(), to_next);
    check(r == std::codecvt_base::ok && from_next == text.data() + text.size());
    out.resize(static_cast<std::size_t>(to_next - out.data()));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint32_t mode = data[0] | (data[1] & 0x0Fu) << 8;
    const std::size_t chunk = 1 + (data[1] >> 4);
    const std::size_t out_size = 1 + data[0] % 5;
    const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);

    auto loc = text_locale(mode);
    auto const& facet = std::use_facet<base_facet>(loc);
    const std::wstring whole = decode(facet, bytes, bytes.size() + 1, bytes.size() + 8);
    check(decode(facet, bytes, chunk, out_size) == whole);
    check_valid(whole);

    // Written back in each Unicode form and read again: the same text.
    for (std::uint32_t form : {txtf::utf8, txtf::utf16 | txtf::big_endian, txtf::utf32 | txtf::lf}) {
        auto form_locale = text_locale(form);
        auto const& form_facet = std::use_facet<base_facet>(form_locale);
        const std::string encoded = encode(form_facet, whole);
        check(decode(form_facet, encoded, encoded.size() + 1, encoded.size() + 8) == whole);
        check(decode(form_facet, encoded, chunk, out_size) == whole);
    }
    return 0;
}
