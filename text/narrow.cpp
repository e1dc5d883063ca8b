/*
 * Runs a codecvt facet once over a whole string, into a buffer sized for the worst case and then
 * cut to what was written.
 */
#include "text/narrow.h"

#include <cstdint>
#include <limits>

namespace kiv {

std::string to_narrow(std::wstring_view text,
                      std::codecvt<wchar_t, char, std::mbstate_t> const& facet) {
    if (text.empty()) return {};
    const auto per_unit = static_cast<std::int64_t>(facet.max_length());
    const auto size = per_unit * static_cast<std::int64_t>(text.size());
    // The product is formed in 64 bits and may not exceed the largest 32-bit signed value.
    if (per_unit <= 0 || size > std::numeric_limits<std::int32_t>::max()) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    std::mbstate_t state{};
    const wchar_t* from_next = text.data();
    char* to_next = out.data();
    auto r = facet.out(state, text.data(), text.data() + text.size(), from_next, out.data(),
                       out.data() + out.size(), to_next);
    // Only `error` discards the result; after `partial` the part converted so far is returned.
    if (r == std::codecvt_base::error) return {};
    out.resize(static_cast<std::size_t>(to_next - out.data()));
    return out;
}

}  // namespace kiv
