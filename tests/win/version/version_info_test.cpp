// version_info against small programs whose version resources differ.
#include "product/application_id.h"
#include "support/test_paths.h"
#include "text/version_info.h"

#include <gtest/gtest.h>

using kiv::version_info;

namespace {
// A mistyped name raises no error here: a path with no file behind it gives an empty version_info,
// so the mistake shows up only as failed value checks.
version_info fixture(std::wstring const& name) {
    return version_info::from_file(fixture_path(L"version_" + name + L".exe"));
}
}  // namespace

TEST(version_info, reads_the_values_of_the_first_utf16_translation) {
    auto v = fixture(L"with_application_id");
    // The four 16-bit fields are packed with the major number highest, so 0x0008'0002'0003'0000 is
    // 8.2.3.0.
    EXPECT_EQ(v.file_version(), 0x0008'0002'0003'0000ull);
    EXPECT_EQ(v.string_value(L"ApplicationId"), L"Lumenix8");
    EXPECT_EQ(v.product_name(), L"Install");
    EXPECT_EQ(v.product_version(), L"8.2c");
    EXPECT_EQ(v.legal_copyright(), L"Copyright 2026 Veltrand Works");
    EXPECT_EQ(v.string_value(L"Missing"), L"");
    EXPECT_EQ(v.display_label(0x0409), L"Install 8.2c");
    // The key is the language id followed by the code page, both in hex: 0409 is US English and
    // 04b0 is 1200, UTF-16.
    EXPECT_EQ(v.translations(), std::vector<std::wstring>{L"040904b0"});
}

TEST(version_info, a_value_with_and_without_its_nul_reads_the_same) {
    auto v = fixture(L"with_application_id");
    // A terminator counted in the stored length must be dropped, because a string comparison by
    // length would treat a trailing NUL as a fifth character.
    EXPECT_EQ(v.string_value(L"WithNul"), L"Text");
    EXPECT_EQ(v.string_value(L"WithoutNul"), L"Text");
}

TEST(version_info, a_code_page_1252_translation_gives_no_strings_but_a_version) {
    auto v = fixture(L"codepage_1252_only");
    // The numeric version does not depend on a usable translation, so it is still read when every
    // string lookup comes back empty.
    EXPECT_EQ(v.file_version(), 0x0001'0002'0003'0004ull);
    EXPECT_TRUE(v.translations().empty());
    EXPECT_EQ(v.product_name(), L"");
    EXPECT_EQ(v.string_value(L"ApplicationId"), L"");
}

TEST(version_info, only_the_first_utf16_translation_is_consulted) {
    auto v = fixture(L"two_translations");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(v.translations(), (std::vector<std::wstring>{L"040904b0", L"040c04b0"}));
    EXPECT_EQ(v.product_name(), L"First");
    EXPECT_EQ(v.string_value(L"Comments"), L"");
}

TEST(version_info, build_flags_mark_the_label) {
    auto v = fixture(L"build_flags");
    EXPECT_EQ(v.file_version(), 0x0009'0000'0001'0002ull);
    EXPECT_EQ(v.display_label(0x0409), L"Lumenix 9.0 beta \u2013 Private \u2013 Debug");
    // The language id changes only the word for beta; the Private and Debug marks stay the same.
    EXPECT_EQ(v.display_label(0x040C), L"Lumenix 9.0 b\u00EAta \u2013 Private \u2013 Debug");
}

TEST(version_info, a_file_without_a_resource_or_no_file_gives_nothing) {
    for (auto const& path : {fixture_path(L"version_no_version.exe"), fixture_path(L"absent.exe")}) {
        auto v = version_info::from_file(path);
        EXPECT_EQ(v.file_version(), 0u);
        EXPECT_EQ(v.product_name(), L"");
        EXPECT_EQ(v.display_label(0x0409), L"");
    }
}

TEST(version_info, a_moved_object_still_reads_its_own_buffer) {
    auto first = fixture(L"with_application_id");
    // Lookups after the move must work from storage that moved holds, not from anything left
    // behind in first.
    version_info moved = std::move(first);
    EXPECT_EQ(moved.product_name(), L"Install");
    EXPECT_EQ(moved.file_version(), 0x0008'0002'0003'0000ull);
}

TEST(application_id, falls_back_through_the_version_resource) {
    struct case_row {
        std::wstring name, expected;
    };
    // The rows step down the fallback order: ApplicationId, then the product name, then the file
    // name without its extension. The first fixture has both ApplicationId and the product name
    // Install, which shows that ApplicationId wins.
    for (auto const& row : {case_row{L"with_application_id", L"Lumenix8"},
                            case_row{L"without_application_id", L"Install"},
                            case_row{L"without_names", L"version_without_names"},
                            case_row{L"no_version", L"version_no_version"}}) {
        auto path = fixture_path(L"version_" + row.name + L".exe");
        EXPECT_EQ(application_id_from(version_info::from_file(path), path), row.expected) << row.name.c_str();
    }
}

TEST(version_info, own_module_of_a_program_without_a_resource_is_empty) {
    // The test program carries no version resource of its own.
    auto v = version_info::own_module();
    EXPECT_EQ(v.file_version(), 0u);
    EXPECT_EQ(v.product_name(), L"");
}

TEST(version_info, the_setup_programs_resource_names_the_product) {
    // This reads the setup program itself rather than a fixture, so changing its version resource
    // means updating these values too.
    auto v = version_info::from_file(setup_program_path());
    EXPECT_EQ(v.string_value(L"ApplicationId"), L"Lumenix8");
    EXPECT_EQ(v.product_name(), L"Install");
    EXPECT_EQ(v.file_version(), 0x0008'0002'0003'0000ull);
    EXPECT_EQ(v.legal_copyright(), L"Copyright \u00A9 2026 Veltrand Works");
    EXPECT_EQ(v.string_value(L"FileDescription"), L"Lumenix 8.2c Setup");
    EXPECT_EQ(application_id_from(v, setup_program_path()), L"Lumenix8");
}
