// How the identifier of the shared kernel objects is chosen.
#include "product/application_id.h"

#include <gtest/gtest.h>

// The first non-empty value of identifier, product name and path wins. A path is cut to what
// follows its last backslash, then at the last dot: setup.v2.exe gives setup.v2, while the dot in
// the folder Down.loads cuts nothing.
TEST(application_id, falls_back_from_the_identifier_to_the_product_name_to_the_file_name) {
    struct case_row {
        std::wstring_view id, product, path, expected;
    };
    case_row const rows[] = {
        {L"Lumenix8", L"Install", L"C:\\Downloads\\LumenixSetup.exe", L"Lumenix8"},
        {L"", L"Install", L"C:\\Downloads\\LumenixSetup.exe", L"Install"},
        {L"", L"", L"C:\\Downloads\\LumenixSetup.exe", L"LumenixSetup"},
        {L"", L"", L"C:\\Down.loads\\Setup", L"Setup"},
        {L"", L"", L"C:\\a\\setup.v2.exe", L"setup.v2"},
        {L"", L"", L"Setup.exe", L"Setup"},
    };
    for (auto const& row : rows)
        EXPECT_EQ(choose_application_id(row.id, row.product, row.path), row.expected) << row.path.data();
}
