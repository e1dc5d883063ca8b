// The display label of a version resource.
#include "text/version_label.h"

#include <gtest/gtest.h>

namespace {
// Runs one table of names, versions, flags and language ids through version_display_label and
// compares each label with the expected text.
constexpr std::uint32_t english = 0x0409, french = 0x040C, french_canada = 0x0C0C;
}

TEST(version_label, name_version_and_markers) {
    using kiv::version_display_label;
    struct case_row {
        std::wstring_view name, version;
        std::uint32_t flags, lcid;
        std::wstring_view expected;
    };
    // An empty version leaves no trailing space. The two French ids share the low ten bits, 0x00C,
    // which hold the primary language, so both keep the accented word. The row with the word in
    // both name and version shows that the name is searched first. With both markers set, Private
    // comes before Debug.
    case_row const rows[] = {
        {L"Lumenix", L"8.2c", 0, english, L"Lumenix 8.2c"},
        {L"Lumenix", L"", 0, english, L"Lumenix"},
        {L"", L"", 0, english, L""},
        {L"Lumenix", L"9 b\u00EAta", kiv::version_flag_prerelease, english, L"Lumenix 9 beta"},
        {L"Lumenix", L"9 b\u00EAta", kiv::version_flag_prerelease, french, L"Lumenix 9 b\u00EAta"},
        {L"Lumenix", L"9 b\u00EAta", kiv::version_flag_prerelease, french_canada, L"Lumenix 9 b\u00EAta"},
        // Without the pre-release flag the word stays as it is.
        {L"Lumenix", L"9 b\u00EAta", 0, english, L"Lumenix 9 b\u00EAta"},
        // Only the first occurrence is replaced.
        {L"b\u00EAta", L"b\u00EAta", kiv::version_flag_prerelease, english, L"beta b\u00EAta"},
        {L"Lumenix", L"8", kiv::version_flag_private_build, english, L"Lumenix 8 \u2013 Private"},
        {L"Lumenix", L"8", kiv::version_flag_debug, english, L"Lumenix 8 \u2013 Debug"},
        {L"Lumenix", L"8", kiv::version_flag_debug | kiv::version_flag_private_build, english,
         L"Lumenix 8 \u2013 Private \u2013 Debug"},
    };
    // Names repeat between rows, so flags and language id are printed to tell a failing row apart.
    for (auto const& row : rows)
        EXPECT_EQ(version_display_label(row.name, row.version, row.flags, row.lcid), row.expected)
            << "flags " << row.flags << " lcid " << row.lcid;
}
