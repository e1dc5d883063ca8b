// The installer's current language and what it sets in the process: the
// locales of the standard library and the C run time, the thread locale, the
// reading direction and the module that holds the texts.
#pragma once

#include "language/language_rules.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace kiv {

// The process-wide record of the current language (see language_state()).
struct language_record {
    // The set user_language_index(0) chooses from.
    std::uint32_t const available_languages = default_language_set;
    std::int32_t language_index = 0;
    // Its low 16 bits are the LANGID that message texts are looked up in.
    std::uint32_t lcid = 0;
    // Null until resource_module() fetches it; reset by every language change.
    HMODULE resource_module = nullptr;
    // Message boxes without an owner are then laid out right to left.
    bool right_to_left = false;
};

// The one record, created on first use in French (index 0): per-thread
// locales of the C run time are switched off, French locales applied, and the
// thread locale set to French's LCID (the only time it is set).
language_record& language_state();

// The first language for the user: the index of the user's Windows language
// when it is in `set` (a bit per index), else English if in `set`, else
// French. 0 stands for available_languages.
int user_language_index(std::uint32_t set);

// The LCID of a language: the user's own LCID when it is that language and
// region (so the user's sort order stays), else the language's LANGID.
std::uint32_t lcid_for_index(int index);

// Makes `index` the current language. The index is not checked.
void set_language(int index);

// The standard library's global locale and the C run time take collation,
// character classes, money and time from the language's locale; numbers keep
// the classic form (a point as the decimal separator).
void apply_language_locale(int index);

// The locale name of a language ("fr-FR"; "fr-CA" for a French user in
// Canada); empty when Windows has none.
std::string language_locale_name(int index);

bool is_right_to_left(int index);

// The name of the language of `lcid` in that language; empty when unknown.
std::wstring native_language_name(std::uint32_t lcid);

// The name a list of languages shows for a language (of lcid_for_index):
// its own name with the first letter upper-cased ("Français"), else its
// English name, else its locale's name ("sr-Latn-CS"), the system's or,
// where the system knows none, language_tag's. Some systems lack the first,
// or both, or know no such locale at all; the name is never empty.
std::wstring listed_language_name(int index);

// How the names above are looked up: GetLocaleInfoW's text of `type` for
// `lcid`, empty when there is none. Tests put a system in its place that
// lacks some; null puts the system's lookup back. Returns the replaced one.
using locale_info_lookup = std::wstring (*)(std::uint32_t lcid, std::uint32_t type);
locale_info_lookup replace_locale_info_lookup(locale_info_lookup lookup) noexcept;

// The module that texts and dialogs are loaded from: the program's own.
HMODULE resource_module();

}  // namespace kiv
