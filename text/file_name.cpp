/*
 * Cuts the stem out of a path as a view into the caller's text.
 */
#include "text/file_name.h"

namespace kiv {

std::wstring_view file_stem(std::wstring_view path) {
    // Without a separator, npos + 1 wraps to 0 and the whole path is the name.
    auto name = path.substr(path.find_last_of(L"\\/") + 1);
    if (auto dot = name.rfind(L'.'); dot != std::wstring_view::npos) name = name.substr(0, dot);
    return name;
}

}  // namespace kiv
