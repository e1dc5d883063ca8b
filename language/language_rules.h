// The installer's languages and the plain rules that relate them to the
// user's Windows language. Windows supplies the user's values; these
// functions only decide.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kiv {

// Language indices run from 0 to 25 (0 French, 1 English, ...). A set of
// languages is a bit mask with bit n standing for index n.
inline constexpr int language_count = 26;
// French only: the set user_language_index uses when it is given none.
inline constexpr std::uint32_t default_language_set = 0x1;
// The languages in which the product can be installed, from which start-up
// chooses the first language: all but Danish, Norwegian, Japanese and Slovenian.
inline constexpr std::uint32_t product_language_set = 0x03BBDFBF;
// LOCALE_USER_DEFAULT: the user's own locale, regional variant included.
inline constexpr std::uint32_t user_default_lcid = 0x0400;

// The Windows language identifier of a language index; 1036 (French) for an
// index outside 0 to 25.
std::uint16_t language_langid(int index);

// The language's locale name as the program knows it ("fr-FR",
// "sr-Latn-CS"), for when the system knows none; empty outside 0 to 25.
std::wstring_view language_tag(int index);

// The language index that stands for a user's LANGID, judged by its primary
// language (and, for Chinese and 0x1A, its sublanguage); -1 for none.
int language_index_of_langid(std::uint16_t langid);

// The first language for a user: the index of the user's language when it is
// in `set`, else English when English is in `set`, else French.
int language_index_for_user(std::uint16_t user_langid, std::uint32_t set);

// The locale identifier of a language for a user whose LCID is `user_lcid`:
// the user's own when it is that very language and region (its sort order
// stays), otherwise the language's LANGID with the default sort.
std::uint32_t lcid_for_user(int index, std::uint32_t user_lcid);

// The LCID whose name is the locale of a language: the user's own locale
// (user_default_lcid) when the user speaks that language, so that the user's
// regional variant applies, otherwise lcid_for_user.
std::uint32_t locale_name_lcid_for_user(int index, std::uint16_t user_langid,
                                        std::uint32_t user_lcid);

// Bit 123 of a font signature's Unicode-subset field: right-to-left layout.
bool right_to_left_in_unicode_subsets(std::array<std::uint32_t, 4> const& unicode_subsets);

// What is assumed when Windows cannot tell: Hebrew and Arabic are written
// right to left.
bool right_to_left_by_index(int index);

}  // namespace kiv
