// The installer's languages: the index by which the whole program names a
// language (0 French, 1 English, ...), its Windows language identifier and
// whether the installer's texts exist in it. Kept free of anything from ui/
// or install/ so that every layer may use it.
#pragma once

#include <cstdint>

// Indices 0 to 25 name a language; any other index is accepted and behaves
// as an untranslated French.
inline constexpr int language_count = 26;
inline constexpr int french_index = 0;
inline constexpr int english_index = 1;

// The LANGID of a language index; 1036 (French) outside 0 to 25.
std::uint16_t language_langid(int index);

// True when the installer's texts exist in that language; the others are
// shown in English.
bool is_translated(int index);
