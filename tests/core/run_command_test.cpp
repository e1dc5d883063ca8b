// The command lines of unattended runs: the switches as deployment tools
// write them, and what the installer and the uninstaller take from them.
#include "product/run_command.h"
#include "text/command_line.h"

#include <gtest/gtest.h>

// The splitter only cuts the line: it keeps the case of each name as typed, drops the quotes
// around a value, and hands a word without a switch sign back as a value under an empty name.
TEST(split_switches, names_values_quotes_and_the_rest_of_the_line) {
    // The list names the switches whose value runs to the end of the line. It is matched without
    // regard to case, so "d" covers "/D=" and the unquoted spaces of the path stay in one value.
    auto const switches =
        kiv::split_switches(L"  /quiet -LOG=\"C:\\Logs\\my setup.log\" word /NoDesktop /D=C:\\Program Files\\My App  ",
                            {L"d"});
    // Stops the test here on a wrong count, since the lines below index up to element 4.
    ASSERT_EQ(switches.size(), 5u);
    EXPECT_EQ(switches[0].name, L"quiet");
    EXPECT_FALSE(switches[0].value);
    EXPECT_EQ(switches[1].name, L"LOG");
    EXPECT_EQ(switches[1].value, L"C:\\Logs\\my setup.log");
    EXPECT_EQ(switches[2].name, L"");
    EXPECT_EQ(switches[2].value, L"word");
    EXPECT_EQ(switches[3].name, L"NoDesktop");
    EXPECT_EQ(switches[4].name, L"D");
    EXPECT_EQ(switches[4].value, L"C:\\Program Files\\My App") << "the rest of the line, trailing spaces cut";
    EXPECT_TRUE(kiv::split_switches(L"   ", {}).empty());
    // An equals sign with nothing after it gives an empty value, while "/quiet" above has no value
    // at all.
    EXPECT_EQ(kiv::split_switches(L"/LOG=", {}).at(0).value, L"");
}

TEST(read_setup_command, each_option_and_its_default) {
    struct row {
        wchar_t const* line;
        run_mode mode;
        std::optional<std::wstring> folder, language, log;
        bool start_menu, desktop;
        // Has a default so that rows which do not concern it can end at `desktop`.
        bool allow_unsafe_folder = false;
    };
    // Where modes compete, the order on the line does not decide: "/QUIET /passive" stays quiet
    // although passive comes last, and "/?" turns even a quiet run into help.
    row const rows[] = {
        {L"", run_mode::wizard, {}, {}, {}, true, true},
        {L"/unknown -x=1 stray", run_mode::wizard, {}, {}, {}, true, true},
        {L"/S", run_mode::quiet, {}, {}, {}, true, true},
        {L"/QUIET /passive", run_mode::quiet, {}, {}, {}, true, true},
        {L"/passive /LANG=de /NOSTARTMENU", run_mode::passive, {}, L"de", {}, false, true},
        {L"/quiet /nodesktop /LOG=C:\\l.txt /D=D:\\Apps\\Lumenix 8", run_mode::quiet, L"D:\\Apps\\Lumenix 8", {},
         L"C:\\l.txt", true, false},
        // "/D=" swallows what follows it, as NSIS does.
        {L"/D=C:\\A /quiet", run_mode::wizard, L"C:\\A /quiet", {}, {}, true, true},
        {L"/quiet /?", run_mode::help, {}, {}, {}, true, true},
        // Empty values are no values; "/S=1" is not the switch "/S".
        {L"/LANG= /S=1 /D=  ", run_mode::wizard, {}, {}, {}, true, true},
        {L"/quiet /allowUnsafeFolder /D=D:\\Games\\Lumenix 8", run_mode::quiet, L"D:\\Games\\Lumenix 8", {}, {}, true,
         true, true},
        // A value is no such switch; after "/D=" it is part of the folder.
        {L"/ALLOWUNSAFEFOLDER=1 /D=D:\\Games /ALLOWUNSAFEFOLDER", run_mode::wizard, L"D:\\Games /ALLOWUNSAFEFOLDER", {},
         {}, true, true, false},
    };
    for (row const& r : rows) {
        setup_command const c = read_setup_command(r.line);
        SCOPED_TRACE(testing::Message() << std::string(r.line, r.line + std::wcslen(r.line)));
        EXPECT_EQ(c.mode, r.mode);
        // Compares optionals, so an empty string would not pass for a missing one: "/D=  " has to
        // come out as no folder.
        EXPECT_EQ(c.install_folder, r.folder);
        EXPECT_EQ(c.language, r.language);
        EXPECT_EQ(c.log_file, r.log);
        EXPECT_EQ(c.start_menu_shortcut, r.start_menu);
        EXPECT_EQ(c.desktop_shortcut, r.desktop);
        EXPECT_EQ(c.allow_unsafe_folder, r.allow_unsafe_folder);
    }
}

TEST(read_uninstall_command, quiet_and_log) {
    EXPECT_FALSE(read_uninstall_command(L"").quiet);
    EXPECT_TRUE(read_uninstall_command(L"/S").quiet);
    // The unknown "/x" is passed over and does not disturb the switches before it.
    uninstall_command const c = read_uninstall_command(L"/quiet /LOG=\"C:\\a b\\u.log\" /x");
    EXPECT_TRUE(c.quiet);
    EXPECT_EQ(c.log_file, L"C:\\a b\\u.log");
}

TEST(language_index_of_number, windows_language_identifiers) {
    // Index 0 is a real result, so callers must compare with nullopt and not with zero.
    EXPECT_EQ(language_index_of_number(L"1036"), 0);    // French
    EXPECT_EQ(language_index_of_number(L"1033"), 1);    // English
    // Hexadecimal is accepted too: 0x0407 is 4 * 256 + 7 = 1031.
    EXPECT_EQ(language_index_of_number(L"0x0407"), language_index_of_number(L"1031"));
    // Without this, the line above would also pass if both forms were rejected.
    EXPECT_NE(language_index_of_number(L"1031"), std::nullopt);
    // The whole text must be a number, so "12ab" and a trailing space fail; 70000 does not fit the
    // 16 bits of a Windows language identifier.
    for (wchar_t const* bad : {L"", L"de", L"12ab", L"0", L"70000", L"-1", L"1031 "})
        EXPECT_EQ(language_index_of_number(bad), std::nullopt) << std::wcslen(bad);
}
