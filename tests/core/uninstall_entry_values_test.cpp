// The values of the entry in Windows' list of installed programs.
#include "product/uninstall_entry_values.h"

#include <gtest/gtest.h>

// Builds the values of the uninstall entry from the two program paths and a number, and compares
// them by position with a fixed table, so a changed order fails as well as changed data. The
// number passed last, 2, comes back as KivLanguage. The registry key's name is checked apart,
// since it is not one of the values.
TEST(uninstall_entry, thirteen_values_in_order) {
    auto values = uninstall_entry_values(L"C:\\Program Files (x86)\\Veltrand Works\\Lumenix 8\\Uninstall.exe",
                                         L"C:\\Program Files (x86)\\Veltrand Works\\Lumenix 8\\Lumenix.exe", 2);
    using text = std::wstring;
    // Comparing variants also compares which alternative they hold, so a number stored as text
    // would not match 1u.
    std::vector<std::pair<std::wstring, std::variant<std::wstring, std::uint32_t>>> const expected = {
        {L"DisplayName", text(L"Lumenix 8.2c")},
        // No quotes, even with blanks in the path.
        {L"UninstallString", text(L"C:\\Program Files (x86)\\Veltrand Works\\Lumenix 8\\Uninstall.exe")},
        {L"DisplayIcon", text(L"C:\\Program Files (x86)\\Veltrand Works\\Lumenix 8\\Lumenix.exe,0")},
        {L"DisplayVersion", text(L"8.2.3.0")},
        {L"Publisher", text(L"Veltrand Works")},
        {L"URLInfoAbout", text(L"https://www.veltrand-works.example/")},
        {L"HelpLink", text(L"https://www.veltrand-works.example/")},
        {L"URLUpdateInfo", text(L"https://www.veltrand-works.example/")},
        {L"HelpTelephone", text(L"+33 1 99 00 41 27")},
        {L"NoModify", 1u},
        {L"NoRepair", 1u},
        {L"KivLanguage", 2u},
        {L"QuietUninstallString", text(L"\"C:\\Program Files (x86)\\Veltrand Works\\Lumenix 8\\Uninstall.exe\" /quiet")},
    };
    // ASSERT stops the test here on a difference in size, which keeps the loop from indexing past
    // the end of expected.
    ASSERT_EQ(values.size(), expected.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i].name, expected[i].first) << i;
        EXPECT_EQ(values[i].data, expected[i].second) << i;
    }
    EXPECT_EQ(uninstall_entry_key_name(), L"Lumenix 8");
}
