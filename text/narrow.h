// Wide to narrow text, for the names that the C run time wants in 8-bit
// characters (locale names).
#pragma once

#include <cwchar>
#include <locale>
#include <string>
#include <string_view>

namespace kiv {

// Converts `text` with `facet`, allowing its max_length() bytes per wide
// character. Empty for an empty text, for a text too long to convert and
// when the facet reports an error.
std::string to_narrow(std::wstring_view text,
                      std::codecvt<wchar_t, char, std::mbstate_t> const& facet);

// The same in the calling thread's ANSI code page (Windows, through
// details::w2a_codecvt) or through the global locale's own conversion
// (elsewhere).
std::string to_narrow(std::wstring_view text);

}  // namespace kiv
