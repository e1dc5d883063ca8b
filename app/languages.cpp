#include "app/languages.h"

#include <array>

namespace {

struct language_row {
    std::uint16_t langid;
    bool translated;
};

// Row n is language index n.
constexpr std::array<language_row, language_count> languages{{
    {0x040C, true},   // French
    {0x0409, true},   // English (US)
    {0x0407, true},   // German
    {0x0C0A, true},   // Spanish
    {0x0816, true},   // Portuguese (Portugal)
    {0x0413, false},  // Dutch
    {0x0406, false},  // Danish
    {0x041F, true},   // Turkish
    {0x0402, false},  // Bulgarian
    {0x0418, true},   // Romanian
    {0x0804, false},  // Chinese (Simplified)
    {0x0410, true},   // Italian
    {0x0405, true},   // Czech
    {0x0414, false},  // Norwegian (Bokmal)
    {0x0408, false},  // Greek
    {0x0415, false},  // Polish
    {0x040D, false},  // Hebrew
    {0x042A, false},  // Vietnamese
    {0x0411, false},  // Japanese
    {0x040E, true},   // Hungarian
    {0x081A, false},  // Serbian (Latin)
    {0x0401, true},   // Arabic
    {0x0424, false},  // Slovenian
    {0x0419, false},  // Russian
    {0x041A, true},   // Croatian
    {0x0422, false},  // Ukrainian
}};

bool in_table(int index) { return index >= 0 && index < language_count; }

}  // namespace

std::uint16_t language_langid(int index) {
    return in_table(index) ? languages[index].langid : languages[french_index].langid;
}

bool is_translated(int index) { return in_table(index) && languages[index].translated; }
