/*
 * Supplies the language for the two-argument error_text from the current language state.
 */
#include "language/current_error_text.h"

#include "language/language.h"

std::wstring error_text(std::uint32_t code) {
    return error_text(code, LANGIDFROMLCID(kiv::language_state().lcid));
}
