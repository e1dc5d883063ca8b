/*
 * Joins the name, a space and the version, then appends the markers chosen by the flag bits,
 * private before debug. An empty version adds no space.
 */
#include "text/version_label.h"

namespace kiv {

namespace {
constexpr std::uint32_t lang_french = 0x0C;
constexpr std::wstring_view en_dash_separator = L" \u2013 ";
}  // namespace

std::wstring version_display_label(std::wstring_view product_name,
                                   std::wstring_view product_version,
                                   std::uint32_t flags, std::uint32_t lcid) {
    std::wstring label(product_name);
    if (!product_version.empty()) {
        label += L' ';
        label += product_version;
    }
    // The low ten bits of a locale identifier are its primary language, so 0x040C and 0x0C0C both
    // give 0x0C and keep the accent.
    if ((flags & version_flag_prerelease) && (lcid & 0x3FF) != lang_french) {
        if (auto at = label.find(L"b\u00EAta"); at != std::wstring::npos)
            label.replace(at, 4, L"beta");
    }
    if (flags & version_flag_private_build) {
        label += en_dash_separator;
        label += L"Private";
    }
    if (flags & version_flag_debug) {
        label += en_dash_separator;
        label += L"Debug";
    }
    return label;
}

}  // namespace kiv
