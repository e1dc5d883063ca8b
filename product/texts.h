// The installer's texts: string tables in the program's resources, one set of
// blocks per language, and the positional fields "{0}", "{1}", "{2}" that the
// texts carry. Kept free of anything from ui/ or install/ so that every layer
// may use it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

// A malformed pattern: a lone brace, a field that is not a decimal argument
// number, an argument number without an argument, or automatic and numbered
// fields mixed.
class format_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The pattern with every field "{n}" replaced by arguments[n], unchanged;
// "{{" and "}}" stand for single braces. "{}" takes the next argument, as in
// the standard format strings. Throws format_error on a malformed pattern.
std::wstring format_text_with(std::wstring_view pattern, std::span<std::wstring_view const> arguments);

template <class... Texts>
std::wstring format_text(std::wstring_view pattern, Texts const&... arguments) {
    std::array<std::wstring_view, sizeof...(Texts)> const views{std::wstring_view(arguments)...};
    return format_text_with(pattern, views);
}

// The language indices whose tables are asked, in order, for a text wanted
// in language `index`: an untranslated language reads English, a missing
// translation falls back to English, then to French.
std::vector<int> text_language_order(int index);

// Among the languages in which a string block exists, those to try for
// `langid`, best first: the exact language, its default sublanguage, its
// neutral sublanguage, then the neutral default (0x0400). Empty: none fits.
std::vector<std::uint16_t> string_language_candidates(std::uint16_t langid,
                                                       std::span<std::uint16_t const> available);

// Entry `entry` (0 to 15) of a string-table block as it is stored: sixteen
// entries, each a 16-bit length and that many UTF-16 units. None when the
// entry, or the end of its text, lies past the block's end.
std::optional<std::wstring> stored_block_entry(std::span<std::byte const> block, unsigned entry);

// The text of entry `entry`; empty when it is not stored, empty, or "#" (a
// missing translation).
std::wstring string_block_entry(std::span<std::byte const> block, unsigned entry);

#ifdef _WIN32
// String `id` of the string tables of `module` for one LANGID, through the
// candidates above and then the loader's own choice (language 0); empty
// when not found. With `langid` 0 only language 0 is asked.
std::wstring lookup_string(HMODULE module, std::uint16_t langid, unsigned id);

// String `id` in language `language_index` with the fallbacks of
// text_language_order; empty when no table has it.
std::wstring load_text(unsigned id, int language_index, HMODULE module);

// Text `id` in the current installer language, from the program's own
// string tables, with the English and French fallbacks.
std::wstring load_text(unsigned id);

// Text 1000 ("Installer"), the short title of the installer's windows.
std::wstring installer_title();
// The long title: the short one, an en dash and the product's full name.
std::wstring installer_long_title();
// The uninstaller's: text 1200 ("Uninstaller"), an en dash and the product's
// full name.
std::wstring uninstaller_long_title();
#endif
