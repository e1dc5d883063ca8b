#include "ui/access_keys.h"

namespace {

bool in(wchar_t c, wchar_t first, wchar_t last) { return c >= first && c <= last; }

bool starts_word(std::wstring_view text, std::size_t at) {
    return at == 0 || !is_access_key_letter(text[at - 1]);
}

// The text with every "&" doubled, so that none of its own marks a key.
std::wstring escaped(std::wstring_view text) {
    std::wstring out;
    for (wchar_t c : text) {
        if (c == L'&') out += L'&';
        out += c;
    }
    return out;
}

// The position in `text` of the first "&" that marks a key; npos if none.
std::size_t marker(std::wstring_view text) {
    for (std::size_t at = 0; at + 1 < text.size(); ++at) {
        if (text[at] != L'&') continue;
        if (text[at + 1] != L'&') return at;
        ++at;  // a doubled "&" shows one
    }
    return std::wstring_view::npos;
}

}  // namespace

bool is_access_key_letter(wchar_t c) {
    return in(c, L'0', L'9') || in(c, L'A', L'Z') || in(c, L'a', L'z') ||
           (in(c, 0x00C0, 0x024F) && c != 0x00D7 && c != 0x00F7) ||  // Latin
           in(c, 0x0386, 0x03CE) ||                                   // Greek
           in(c, 0x0400, 0x045F) ||                                   // Cyrillic
           in(c, 0x05D0, 0x05EA) ||                                   // Hebrew
           in(c, 0x0621, 0x064A);                                     // Arabic
}

wchar_t access_key_upper(wchar_t c) {
    if (in(c, L'a', L'z') || (in(c, 0x00E0, 0x00FE) && c != 0x00F7) || in(c, 0x03B1, 0x03C9) ||
        in(c, 0x0430, 0x044F))
        return static_cast<wchar_t>(c - 0x20);
    if (in(c, 0x0450, 0x045F)) return static_cast<wchar_t>(c - 0x50);
    if (c == 0x00FF) return 0x0178;
    // Latin Extended-A: pairs of capital and small letter.
    if (in(c, 0x0100, 0x0137) || in(c, 0x014A, 0x0177)) return static_cast<wchar_t>(c & ~1);
    if (in(c, 0x0139, 0x0148) || in(c, 0x0179, 0x017E)) return static_cast<wchar_t>(c % 2 ? c : c - 1);
    return c;
}

bool access_keys::taken(wchar_t key) const {
    return taken_.find(access_key_upper(key)) != std::wstring::npos;
}

bool access_keys::take(wchar_t key) {
    if (!is_access_key_letter(key) || taken(key)) return false;
    taken_ += access_key_upper(key);
    return true;
}

std::wstring access_keys::mark(std::wstring_view text, std::wstring_view fallback) {
    // A word's first letter, then any letter.
    for (bool word_start : {true, false}) {
        for (std::size_t at = 0; at < text.size(); ++at) {
            if ((word_start && !starts_word(text, at)) || !take(text[at])) continue;
            return escaped(text.substr(0, at)) + L'&' + escaped(text.substr(at));
        }
    }
    std::wstring candidates;
    for (wchar_t c : fallback)
        if (in(c, L'A', L'Z') || in(c, L'a', L'z') || in(c, L'0', L'9')) candidates += c;
    candidates += L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (wchar_t c : candidates)
        if (take(c)) return escaped(text) + L" (&" + access_key_upper(c) + L")";
    return escaped(text);  // every key taken: the text goes without
}

wchar_t access_key_of(std::wstring_view shown) {
    std::size_t const at = marker(shown);
    return at == std::wstring_view::npos ? 0 : access_key_upper(shown[at + 1]);
}

std::wstring without_access_key(std::wstring_view shown) {
    std::size_t const at = marker(shown);
    std::wstring text;
    if (at != std::wstring_view::npos) {
        // The " (&X)" that follows a text without a letter of its own goes
        // as a whole.
        if (at >= 2 && at + 3 <= shown.size() && shown.substr(at - 2, 2) == L" (" && shown[at + 2] == L')')
            return without_access_key(std::wstring(shown.substr(0, at - 2)) + std::wstring(shown.substr(at + 3)));
        text = std::wstring(shown.substr(0, at)) + std::wstring(shown.substr(at + 1));
    } else {
        text = shown;
    }
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == L'&' && i + 1 < text.size() && text[i + 1] == L'&') ++i;
    }
    return out;
}
