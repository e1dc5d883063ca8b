/*
 * Converts one code point at a time in both directions, for 16-bit wchar_t (surrogate pairs) as
 * well as 32-bit. Decoding gives up at the first malformed sequence, while encoding replaces what
 * it cannot express and goes on.
 */
#include "winsys/utf8_text.h"

#include <cstdint>
#include <stdexcept>

namespace kiv {

namespace {

void append_code_point(std::wstring& out, std::uint32_t code) {
    if constexpr (sizeof(wchar_t) == 2) {
        if (code > 0xFFFF) {
            // U+1F600 leaves 0xF600 here, which splits into 0x3D and 0x200 and so gives D83D DE00.
            code -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (code >> 10));
            out += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
            return;
        }
    }
    out += static_cast<wchar_t>(code);
}

}  // namespace

std::wstring utf8_to_wide(std::string_view text) {
    std::wstring out;
    // Enough for any input: no sequence yields more wide characters than it has bytes.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        auto const lead = static_cast<unsigned char>(text[i]);
        // The leading one bits give the length; 0 marks a stray continuation byte or a lead of
        // 0xF8 and above.
        int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        // Checked before the continuation bytes are read, so a sequence cut off at the end throws
        // instead of reading past the text.
        if (length == 0 || i + length > text.size()) throw std::invalid_argument("text is not UTF-8");
        // The mask keeps the lead's payload bits, 0x0F for length 3: E2 82 AC gives 2, then 0x82,
        // then 0x20AC.
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            auto const next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) throw std::invalid_argument("text is not UTF-8");
            code = (code << 6) | (next & 0x3F);
        }
        // Indexed by length: the smallest code that needs so many bytes. It rejects overlong forms
        // such as C0 80, which spells 0 in two bytes.
        static constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
            throw std::invalid_argument("text is not UTF-8");
        append_code_point(out, code);
        i += length;
    }
    return out;
}

std::string wide_to_utf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto code = static_cast<std::uint32_t>(text[i]);
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size()) {
            auto const low = static_cast<std::uint32_t>(text[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // Joined pairs are 0x10000 or more by now, so only lone halves are caught by the first
        // test.
        if ((code >= 0xD800 && code < 0xE000) || code > 0x10FFFF) code = 0xFFFD;
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

}  // namespace kiv
