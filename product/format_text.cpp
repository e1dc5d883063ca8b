/*
 * Fills the fields of a text with string arguments, following a small part of the std::format
 * syntax. The main loop copies plain characters and resolves doubled braces, and parse_field reads
 * what stands between single ones. Any malformed pattern throws format_error instead of giving a
 * partial text.
 */
#include "product/texts.h"

namespace {

bool is_digit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The argument number of a field that starts at pattern[at], past its
// opening brace; `at` ends past the closing brace. Absent number: npos.
std::size_t parse_field(std::wstring_view pattern, std::size_t& at) {
    constexpr auto absent = std::wstring_view::npos;
    std::size_t number = absent;
    if (at < pattern.size() && is_digit(pattern[at])) {
        // "0" or a number without leading zeros, as in the standard syntax.
        number = 0;
        bool const leading_zero = pattern[at] == L'0';
        // After a leading zero the loop stops at once, so "{01}" leaves the 1 unread and fails
        // below as an invalid number.
        do {
            // Checked before each multiplication, this keeps the number at 655359 or less, so it
            // cannot overflow or reach npos, which stands for an absent number.
            if (number > 0xFFFF) throw format_error("argument number too large in format string");
            number = number * 10 + static_cast<std::size_t>(pattern[at] - L'0');
            ++at;
        } while (!leading_zero && at < pattern.size() && is_digit(pattern[at]));
    }
    if (at < pattern.size() && pattern[at] == L':') {
        // An empty format specification is allowed; this program's texts use
        // no other.
        ++at;
        // The end of the pattern is let through here, so that "{0:" is reported as unterminated
        // below.
        if (at < pattern.size() && pattern[at] != L'}')
            throw format_error("format specifications are not supported in texts");
    }
    // The end must be ruled out before pattern[at] is read.
    if (at >= pattern.size()) throw format_error("unterminated field in format string");
    if (pattern[at] != L'}') throw format_error("invalid argument number in format string");
    ++at;
    return number;
}

}  // namespace

// "{} of {}" with "3" and "7" gives "3 of 7"; "{1}/{0}" with "a" and "b" gives "b/a". Arguments
// without a field are ignored, and braces inside an argument are copied as they are.
std::wstring format_text_with(std::wstring_view pattern, std::span<std::wstring_view const> arguments) {
    enum class numbering { none_yet, automatic, manual } mode = numbering::none_yet;
    std::size_t next_automatic = 0;
    std::wstring result;
    result.reserve(pattern.size());
    std::size_t at = 0;
    while (at < pattern.size()) {
        wchar_t const c = pattern[at++];
        if (c == L'}') {
            if (at < pattern.size() && pattern[at] == L'}') {
                result += L'}';
                ++at;
                continue;
            }
            throw format_error("unmatched '}' in format string");
        }
        if (c != L'{') {
            result += c;
            continue;
        }
        if (at < pattern.size() && pattern[at] == L'{') {
            result += L'{';
            ++at;
            continue;
        }
        std::size_t number = parse_field(pattern, at);
        numbering const field_mode = number == std::wstring_view::npos ? numbering::automatic : numbering::manual;
        // The first field settles the numbering for the whole pattern, so "{} {0}" is refused.
        // Doubled braces are not fields and do not count.
        if (mode != numbering::none_yet && mode != field_mode)
            throw format_error("automatic and numbered fields mixed in format string");
        mode = field_mode;
        if (field_mode == numbering::automatic) number = next_automatic++;
        if (number >= arguments.size()) throw format_error("argument number out of range in format string");
        result += arguments[number];
    }
    return result;
}
