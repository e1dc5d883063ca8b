// The decisions about an earlier installation: the installed state, the
// start language and the folders searched for the earlier uninstall log.
#include "earlier_installation/earlier_installation.h"

#include "install/install_session.h"
#include "product/languages.h"
#include "product/product.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint64_t ours = pack_version(8, 2, 3, 0);

struct installed_case {
    bool registered;
    std::optional<std::uint64_t> file_version;
    std::int32_t state;
    std::uint64_t version;
    bool keep_text;
};

}  // namespace

TEST(earlier_installation, installed_state_table) {
    installed_case const cases[] = {
        {false, std::nullopt, not_installed, 0, false},
        {false, pack_version(9, 0, 0, 0), not_installed, 0, false},
        {true, std::nullopt, same_installed, 0, false},
        {true, ours, same_installed, 0, false},
        {true, ours + 1, newer_installed, 0, true},
        {true, pack_version(9, 0, 1, 2), newer_installed, 0, true},
        {true, ours - 1, older_installed, ours - 1, true},
        {true, pack_version(1, 2, 3, 4), older_installed, pack_version(1, 2, 3, 4), true},
        // 0.0.0.0 is a version like any other: only a missing one counts as ours.
        {true, 0, older_installed, 0, true},
        // The comparison is of the whole 64 bits: a higher minor outweighs any build.
        {true, pack_version(8, 1, 0xFFFF, 0xFFFF), older_installed, pack_version(8, 1, 0xFFFF, 0xFFFF), true},
        {true, pack_version(8, 3, 0, 0), newer_installed, 0, true},
    };
    for (installed_case const& c : cases) {
        installed_product const found = compare_installed(c.registered, c.file_version, ours);
        SCOPED_TRACE(testing::Message() << c.registered << " " << c.file_version.value_or(0));
        EXPECT_EQ(found.state, c.state);
        EXPECT_EQ(found.version, c.version);
        EXPECT_EQ(found.keep_version_text, c.keep_text);
    }
}

TEST(earlier_installation, language_table) {
    struct {
        std::optional<std::int32_t> recorded;
        int current;
        int expected;
    } const cases[] = {
        {std::nullopt, french_index, french_index},
        {std::nullopt, 2, 2},
        {std::nullopt, 5, english_index},  // untranslated current language
        {0, 2, 0},                         // the earlier installation's language wins
        {2, french_index, 2},
        {5, french_index, english_index},  // Dutch: untranslated
        {99, french_index, english_index},
        {-1, 2, english_index},
        {language_count, 2, english_index},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.recorded.value_or(-100) << " " << c.current);
        EXPECT_EQ(earlier_language(c.recorded, c.current), c.expected);
    }
}

// Only a log in the folder of the registered program or of the recorded
// uninstaller, which the administrators own, gives the installation its
// folders and records.
TEST(earlier_installation, which_earlier_log_is_trusted) {
    std::wstring const program = L"C:\\Program Files (x86)\\Veltrand Works\\Lumenix 8\\Lumenix.exe";
    struct row {
        wchar_t const* log;
        wchar_t const* registered;
        std::optional<bool> owned;
        bool trusted;
    };
    for (auto [log, registered, owned, trusted] : {
             row{L"C:\\Program Files (x86)\\Veltrand Works\\Lumenix 8\\Uninstall.ulog", program.c_str(), true, true},
             row{L"c:/program files (x86)/veltrand works/lumenix 8/Uninstall.ulog", program.c_str(), true, true},
             row{L"C:\\Program Files (x86)\\Veltrand Works\\Lumenix 8\\Uninstall.ulog", program.c_str(), false, false},
             row{L"C:\\Program Files (x86)\\Veltrand Works\\Lumenix 8\\Uninstall.ulog", program.c_str(), std::nullopt, false},
             row{L"C:\\Users\\admin\\Downloads\\Uninstall.ulog", program.c_str(), true, false},
             row{L"C:\\Program Files (x86)\\Veltrand Works\\Lumenix 8\\Lang\\Uninstall.ulog", program.c_str(), true, false},
             row{L"C:\\Program Files (x86)\\Veltrand Works\\Lumenix 8\\Uninstall.ulog", L"", true, false},
         }) {
        EXPECT_EQ(earlier_log_trusted(log, {registered}, owned), trusted) << testing::PrintToString(std::wstring(log));
    }
    std::wstring const uninstaller = L"D:\\Uninstallers\\Lumenix 8\\Uninstall.exe";
    EXPECT_TRUE(earlier_log_trusted(L"D:\\Uninstallers\\Lumenix 8\\Uninstall.ulog", {program, uninstaller}, true));
    EXPECT_FALSE(earlier_log_trusted(L"D:\\Uninstallers\\Uninstall.ulog", {program, uninstaller}, true));
}

TEST(earlier_installation, log_folders_in_search_order) {
    struct {
        std::optional<std::wstring_view> command;
        std::wstring_view own;
        std::wstring_view registered;
        std::vector<std::wstring> expected;
    } const cases[] = {
        {L"C:\\Old\\Uninstall.exe", L"D:\\Setup\\LumenixSetup.exe", L"C:\\Prog\\Lumenix.exe",
         {L"C:\\Old", L"D:\\Setup", L"C:\\Prog"}},
        {std::nullopt, L"D:\\Setup\\LumenixSetup.exe", L"C:\\Prog\\Lumenix.exe",
         {L"D:\\Setup", L"C:\\Prog"}},
        {L"C:\\Old\\Uninstall.exe", L"D:\\Setup\\LumenixSetup.exe", L"", {L"C:\\Old", L"D:\\Setup"}},
        // Quotes are not removed: the command is a path as it stands.
        {L"\"C:\\Old\\Uninstall.exe\"", L"D:\\x.exe", L"", {L"\"C:\\Old", L"D:\\"}},
        // A root keeps its separator.
        {L"C:\\Uninstall.exe", L"D:\\x.exe", L"", {L"C:\\", L"D:\\"}},
        // No folder at all: never the current directory.
        {L"", L"D:\\x.exe", L"", {L"D:\\"}},
        {L"Uninstall.exe", L"D:\\x.exe", L"", {L"D:\\"}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(earlier_log_folders(c.command, c.own, c.registered), c.expected);
    }
}
