// The installer's languages: the index by which the whole program names a
// language (0 French, 1 English, ...), its Windows language identifier and
// whether the installer's texts exist in it. Kept free of anything from ui/
// or install/ so that every layer may use it.
#pragma once

#include "language/language_rules.h"

using kiv::language_count;
using kiv::language_langid;

inline constexpr int french_index = 0;
inline constexpr int english_index = 1;

// The languages whose texts exist: French, English, German, Spanish,
// Portuguese, Turkish, Romanian, Italian, Czech, Hungarian, Arabic, Croatian.
inline constexpr std::uint32_t translated_language_set = 0x01281A9F;

// True when the installer's texts exist in that language; the others are
// shown in English.
constexpr bool is_translated(int index) {
    return index >= 0 && index < language_count && (translated_language_set >> index) & 1;
}
