/*
 * Supplies the one-argument conversion through a single facet, built on first use and kept in a
 * static locale.
 */
#include "text/narrow.h"

#include "text/w2a_codecvt.h"

namespace kiv {

std::string to_narrow(std::wstring_view text) {
    static const std::locale converter(std::locale::classic(), new details::w2a_codecvt);
    return to_narrow(text, std::use_facet<std::codecvt<wchar_t, char, std::mbstate_t>>(converter));
}

}  // namespace kiv
