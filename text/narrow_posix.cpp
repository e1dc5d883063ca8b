/*
 * Supplies the one-argument conversion from the global locale as it stands at each call.
 */
#include "text/narrow.h"

namespace kiv {

std::string to_narrow(std::wstring_view text) {
    return to_narrow(text, std::use_facet<std::codecvt<wchar_t, char, std::mbstate_t>>(std::locale()));
}

}  // namespace kiv
