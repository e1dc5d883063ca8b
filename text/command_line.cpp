/*
 * Breaks the text after a program's name into switches and plain words by shrinking one view from
 * the front until nothing is left. A word that starts with a slash or dash becomes a named switch;
 * its value runs to the next blank outside quotes or, for names the caller lists, to the end of
 * the line. Other words become entries without a name.
 */
#include "text/command_line.h"

#include <algorithm>

namespace kiv {

namespace {

bool is_space(wchar_t c) { return c == L' ' || c == L'\t'; }

wchar_t ascii_lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

std::wstring_view trim_end(std::wstring_view text) {
    while (!text.empty() && (is_space(text.back()) || text.back() == L'\r' || text.back() == L'\n'))
        text.remove_suffix(1);
    return text;
}

// One word from `rest`: up to the next space outside double quotes, the
// quotes themselves removed.
std::wstring take_word(std::wstring_view& rest) {
    std::wstring word;
    bool quoted = false;
    std::size_t i = 0;
    // A quote left open makes the word run to the end of the text. The blank that ends a word
    // stays in `rest` for the caller to skip.
    for (; i < rest.size(); ++i) {
        wchar_t const c = rest[i];
        if (c == L'"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && is_space(c)) break;
        word += c;
    }
    rest.remove_prefix(i);
    return word;
}

}  // namespace

bool same_switch(std::wstring_view a, std::wstring_view b) {
    return std::ranges::equal(a, b, [](wchar_t x, wchar_t y) { return ascii_lower(x) == ascii_lower(y); });
}

std::vector<command_switch> split_switches(std::wstring_view arguments,
                                           std::initializer_list<std::wstring_view> rest_of_line) {
    std::vector<command_switch> switches;
    std::wstring_view rest = arguments;
    for (;;) {
        while (!rest.empty() && is_space(rest.front())) rest.remove_prefix(1);
        if (rest.empty()) break;
        if (rest.front() != L'/' && rest.front() != L'-') {
            switches.push_back({L"", take_word(rest)});
            continue;
        }
        rest.remove_prefix(1);
        std::size_t name_end = 0;
        while (name_end < rest.size() && !is_space(rest[name_end]) && rest[name_end] != L'=') ++name_end;
        // `/name` leaves the value at nullopt while `/name=` gives an empty string, so a caller
        // can tell the two apart.
        command_switch next{std::wstring(rest.substr(0, name_end)), std::nullopt};
        rest.remove_prefix(name_end);
        if (!rest.empty() && rest.front() == L'=') {
            rest.remove_prefix(1);
            bool const whole_rest = std::ranges::any_of(
                rest_of_line, [&next](std::wstring_view name) { return same_switch(name, next.name); });
            if (whole_rest) {
                // Quotes stay in the value here, unlike in `take_word`; only blanks and line ends
                // at the very end are cut.
                next.value = std::wstring(trim_end(rest));
                rest = {};
            } else {
                next.value = take_word(rest);
            }
        }
        switches.push_back(std::move(next));
    }
    return switches;
}

}  // namespace kiv
