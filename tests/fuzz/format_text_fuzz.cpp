// Fuzz target of format_text: any pattern with up to three arguments either
// gives a text or throws format_error, never anything else; a pattern
// without braces comes back unchanged, and any text with its braces doubled
// comes back as itself.
#include "product/texts.h"

#include "fuzz_support.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

using fuzz::check;

namespace {

std::wstring doubled_braces(std::wstring_view text) {
    std::wstring out;
    for (wchar_t c : text) {
        out += c;
        if (c == L'{' || c == L'}') out += c;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    std::size_t const argument_count = data[0] % 4;
    std::wstring const pattern = fuzz::latin1_text(data + 1, size - 1);
    std::array<std::wstring_view const, 3> const arguments{L"first", L"{1}", L""};
    std::span<std::wstring_view const> const given(arguments.data(), argument_count);

    try {
        std::wstring const text = format_text_with(pattern, given);
        if (pattern.find_first_of(L"{}") == std::wstring::npos) check(text == pattern);
    } catch (format_error const&) {
        // A malformed pattern.
    }
    check(format_text_with(doubled_braces(pattern), given) == pattern);
    return 0;
}
