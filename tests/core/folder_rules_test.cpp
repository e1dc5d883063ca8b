// The folder rules of the options page and the folder dialog, as tables of
// typed and chosen paths.
#include "install/folder_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// A case's text for failure messages (the cases are ASCII).
std::string text(std::wstring const& wide) {
    // Each wide character is narrowed to one char on its own, so the result serves failure
    // messages only; the assertions themselves compare the wide strings.
    return std::string(wide.begin(), wide.end());
}
}  // namespace

// The result is all or nothing: either every component of the tail matches at the end of the path
// and their count comes back, or it is 0. D:\Other\Lumenix 8 against Veltrand Works\Lumenix 8
// gives 0, not 1, although the last component agrees.
TEST(folder_rules, path_ends_with_counts_matching_trailing_components) {
    struct case_row {
        std::wstring path, components;
        std::size_t matched;
    };
    // Without a third argument names compare without regard to case, and trailing separators on
    // either side add no component. Components must match whole, so Lumenix 8x and xLumenix 8 both
    // fail. A share's root is server and share together, which is why share alone matches nothing
    // there, while a relative path has no root and can match from its first component.
    for (auto const& row : {
             case_row{L"D:\\Apps\\Lumenix 8", L"Lumenix 8", 1},
             case_row{L"D:\\Apps\\lumenix 8\\", L"LUMENIX 8", 1},
             case_row{L"D:\\Apps\\Lumenix 8\\\\", L"Lumenix 8\\", 1},
             case_row{L"D:\\Apps", L"Lumenix 8", 0},
             case_row{L"D:\\Apps\\Lumenix 8x", L"Lumenix 8", 0},
             case_row{L"D:\\Apps\\xLumenix 8", L"Lumenix 8", 0},
             case_row{L"D:\\Veltrand Works\\Lumenix 8", L"Veltrand Works\\Lumenix 8", 2},
             case_row{L"D:\\Other\\Lumenix 8", L"Veltrand Works\\Lumenix 8", 0},
             // The path runs out of components before the tail does.
             case_row{L"D:\\Lumenix 8", L"Veltrand Works\\Lumenix 8", 0},
             // Roots are never matched.
             case_row{L"D:\\", L"D:", 0},
             case_row{L"\\\\server\\share", L"share", 0},
             case_row{L"\\\\server\\share\\Lumenix 8", L"Lumenix 8", 1},
             case_row{L"Lumenix 8", L"Lumenix 8", 1},
             case_row{L"", L"Lumenix 8", 0},
             case_row{L"D:\\Apps", L"", 0},
             case_row{L"D:\\Apps", L"\\", 0},
         }) {
        EXPECT_EQ(path_ends_with(row.path, row.components), row.matched)
            << text(row.path) << " / "
            << text(row.components);
    }
}

// The length limit applies to the path and to the tail separately, and a text over it gives 0
// instead of an error. The pairs below sit on either side of longest_path, which is 259
// characters.
TEST(folder_rules, texts_of_260_characters_or_more_match_nothing) {
    std::wstring tail = L"Lumenix 8";
    // The filler makes up what the other parts leave: 259 - 3 for the drive root - 1 for the
    // separator - 9 for the tail = 246 letters, so the whole path has exactly 259 characters.
    std::wstring at_limit = L"D:\\" + std::wstring(longest_path - 3 - 1 - tail.size(), L'a') + L"\\" + tail;
    // An assertion that stops the test, because the two checks after it say nothing about the
    // limit if the length is off by even one.
    ASSERT_EQ(at_limit.size(), longest_path);
    EXPECT_EQ(path_ends_with(at_limit, tail), 1u);
    // One character in front makes 260. The last component is still Lumenix 8, so the 0 can come
    // only from the length.
    EXPECT_EQ(path_ends_with(L"x" + at_limit, tail), 0u);
    // Here the tail is the long text: 250 separators and 9 characters make 259. Leading separators
    // add no components, so the count stays 1; with one more separator, on the next line, the tail
    // has 260 characters and is refused.
    EXPECT_EQ(path_ends_with(L"D:\\" + tail, std::wstring(longest_path - tail.size(), L'\\') + tail), 1u);
    EXPECT_EQ(path_ends_with(L"D:\\" + tail, std::wstring(longest_path + 1 - tail.size(), L'\\') + tail), 0u);
}

TEST(folder_rules, the_comparison_of_names_can_be_the_systems) {
    // Stands in for the default comparison and respects case, so lumenix and Lumenix become
    // different names. It receives two names and returns true when they are equal.
    auto exact = [](std::wstring_view a, std::wstring_view b) { return a == b; };
    EXPECT_EQ(path_ends_with(L"D:\\Lumenix 8", L"lumenix 8", exact), 0u);
    EXPECT_EQ(path_ends_with(L"D:\\Lumenix 8", L"Lumenix 8", exact), 1u);
    // apply_tail has to use the same comparison as path_ends_with: under this one the folder
    // already there is a different name, so the tail is appended in full.
    EXPECT_EQ(apply_tail(L"D:\\lumenix 8", L"Lumenix 8", exact), L"D:\\lumenix 8\\Lumenix 8");
}

TEST(folder_rules, apply_tail_appends_what_is_missing) {
    struct case_row {
        std::wstring path, tail, result;
    };
    // Only a part that starts at the tail's first component counts. D:\A\B with A\B\C ends with
    // A\B, so only C is added; D:\B ends with B, which is not how the tail begins, so all three
    // are added and the result is D:\B\A\B\C. A path that already ends in a separator, such as
    // D:\, gets no second one.
    for (auto const& row : {
             case_row{L"D:\\Apps", L"Lumenix 8", L"D:\\Apps\\Lumenix 8"},
             case_row{L"D:\\Apps\\Lumenix 8", L"Lumenix 8", L"D:\\Apps\\Lumenix 8"},
             case_row{L"D:\\Apps\\LUMENIX 8\\", L"Lumenix 8", L"D:\\Apps\\LUMENIX 8\\"},
             case_row{L"D:\\", L"Lumenix 8", L"D:\\Lumenix 8"},
             case_row{L"D:\\Apps\\", L"Lumenix 8", L"D:\\Apps\\Lumenix 8"},
             case_row{L"\\\\server\\share", L"Lumenix 8", L"\\\\server\\share\\Lumenix 8"},
             case_row{L"", L"Lumenix 8", L"Lumenix 8"},
             case_row{L"D:\\Apps", L"", L"D:\\Apps"},
             // Several components: the leading part already there is not repeated.
             case_row{L"D:\\Apps", L"Veltrand Works\\Lumenix 8", L"D:\\Apps\\Veltrand Works\\Lumenix 8"},
             case_row{L"D:\\Veltrand Works", L"Veltrand Works\\Lumenix 8", L"D:\\Veltrand Works\\Lumenix 8"},
             case_row{L"D:\\Veltrand Works\\Lumenix 8", L"Veltrand Works\\Lumenix 8",
                      L"D:\\Veltrand Works\\Lumenix 8"},
             case_row{L"D:\\A\\B", L"A\\B\\C", L"D:\\A\\B\\C"},
             case_row{L"D:\\B", L"A\\B\\C", L"D:\\B\\A\\B\\C"},
         }) {
        EXPECT_EQ(apply_tail(row.path, row.tail), row.result)
            << text(row.path) << " + "
            << text(row.tail);
    }
}

// One refused character empties the whole result; nothing is replaced or cut out. Dots are dropped
// only at the end, so the inner one in Lumenix.8. stays.
TEST(folder_rules, usable_tail_refuses_bad_characters_and_drops_trailing_dots) {
    // Returns true for a character that may be used. The last condition refuses everything below
    // the blank, that is the control characters, which is what the tab row relies on.
    auto no_wildcards = [](wchar_t c) { return c != L'*' && c != L'?' && c != L'|' && c >= L' '; };
    EXPECT_EQ(usable_tail(L"Lumenix 8", no_wildcards), L"Lumenix 8");
    EXPECT_EQ(usable_tail(L"Lumenix 8...", no_wildcards), L"Lumenix 8");
    EXPECT_EQ(usable_tail(L"Lumenix.8.", no_wildcards), L"Lumenix.8");
    EXPECT_EQ(usable_tail(L"Lumenix*", no_wildcards), L"");
    EXPECT_EQ(usable_tail(L"Lume\tnix", no_wildcards), L"");
    // Nothing is left once the dots are gone, so the result looks the same as a refusal. Passed on
    // to apply_tail, an empty tail leaves the path as it is.
    EXPECT_EQ(usable_tail(L"...", no_wildcards), L"");
    EXPECT_EQ(usable_tail(L"", no_wildcards), L"");
}

TEST(folder_rules, absolute_paths_have_a_drive_and_separator_or_are_network_paths) {
    // The loop variable hides the text() helper, so a failure prints the length of the text to
    // tell the rows apart. Two leading separators are enough by themselves, whatever follows them,
    // and a slash counts like a backslash.
    for (auto text : {L"C:\\", L"c:/x", L"Z:\\Apps", L"\\\\server\\share", L"//server/share", L"\\\\"})
        EXPECT_TRUE(is_absolute_typed_path(text)) << std::wstring(text).size();
    // Each row lacks one part of the rule: C: and C:Apps have no separator after the colon, \Apps
    // has one separator but no drive, 1: is not a letter, and CD: has two letters before the
    // colon.
    for (auto text : {L"", L"C:", L"C:Apps", L"\\Apps", L"/Apps", L"Apps", L"1:\\x", L"CD:\\x", L".\\x"})
        EXPECT_FALSE(is_absolute_typed_path(text)) << std::wstring(text).size();
}

TEST(folder_rules, lexically_normal_folder) {
    struct case_row {
        std::wstring path, normal;
    };
    // A ".." removes the component before it and stops at a root, and for a network path the root
    // includes the share: \\server\share\x\..\..\y becomes \\server\share\y. Without a root there
    // is nothing to stop at, so Apps\..\..\x loses Apps to the first ".." and keeps the second.
    // D:x is relative too and becomes D:..\y. Only whole "." and ".." components are special;
    // .Lumenix and ..x are ordinary names.
    for (auto const& row : {
             // Slashes turn into backslashes, "." disappears and x is cancelled by the ".." after
             // it, which leaves Apps and Lumenix below the root.
             case_row{L"D:/Apps/./x/../Lumenix", L"D:\\Apps\\Lumenix"},
             case_row{L"D:\\Apps\\\\Lumenix\\", L"D:\\Apps\\Lumenix"},
             case_row{L"D:\\", L"D:\\"},
             case_row{L"D:/", L"D:\\"},
             case_row{L"D:\\..\\..\\Apps", L"D:\\Apps"},
             case_row{L"D:\\Apps\\..", L"D:\\"},
             case_row{L"D:\\a\\b\\..\\..\\c\\.", L"D:\\c"},
             case_row{L"\\\\server\\share\\x\\..\\..\\y", L"\\\\server\\share\\y"},
             case_row{L"//server/share//x/", L"\\\\server\\share\\x"},
             case_row{L"\\\\server\\share", L"\\\\server\\share"},
             case_row{L"\\Apps\\.\\x", L"\\Apps\\x"},
             case_row{L"Apps\\..\\..\\x", L"..\\x"},
             case_row{L"D:x\\..\\..\\y", L"D:..\\y"},
             case_row{L".", L""},
             case_row{L"", L""},
             case_row{L"D:\\Apps\\.Lumenix\\..x", L"D:\\Apps\\.Lumenix\\..x"},
         }) {
        EXPECT_EQ(lexically_normal_folder(row.path), row.normal)
            << text(row.path);
    }
}

// folder_from_input joins a relative text to the base folder and brings the result into normal
// form; an absolute text goes through the normal form alone, and the base plays no part.
TEST(folder_rules, typed_folders_are_taken_inside_program_files_unless_absolute) {
    std::wstring const program_files = L"C:\\Program Files (x86)";
    struct case_row {
        std::wstring typed, folder;
    };
    for (auto const& row : {
             case_row{L"Apps\\Lumenix", L"C:\\Program Files (x86)\\Apps\\Lumenix"},
             case_row{L"D:/Apps/./x/../Lumenix", L"D:\\Apps\\Lumenix"},
             case_row{L"", L"C:\\Program Files (x86)"},
             case_row{L".", L"C:\\Program Files (x86)"},
             case_row{L"..\\Lumenix", L"C:\\Lumenix"},
             case_row{L"..\\..\\..", L"C:\\"},
             case_row{L"\\Apps", L"C:\\Program Files (x86)\\Apps"},
             case_row{L"\\\\server\\share\\Lumenix", L"\\\\server\\share\\Lumenix"},
             case_row{L"E:\\", L"E:\\"},
             // Drive-relative texts start at the drive's root, never below
             // Program Files as a name with a colon.
             case_row{L"D:Apps", L"D:\\Apps"},
             case_row{L"d:Apps/../Lumenix", L"d:\\Lumenix"},
             case_row{L"D:", L"D:\\"},
             case_row{L"D:..", L"D:\\"},
         }) {
        EXPECT_EQ(folder_from_input(row.typed, program_files), row.folder)
            << text(row.typed);
    }
    // Without a Program Files folder a relative text stays relative.
    EXPECT_EQ(folder_from_input(L"Apps/Lumenix", L""), L"Apps\\Lumenix");
    EXPECT_EQ(folder_from_input(L"", L""), L"");
    // The separator at the end of the base is not doubled when the typed text is joined to it.
    EXPECT_EQ(folder_from_input(L"Apps", L"C:\\Program Files\\"), L"C:\\Program Files\\Apps");
}

TEST(folder_rules, typed_paths_are_trimmed_before_qualification) {
    struct case_row {
        std::wstring typed, text;
        // Set when nothing is left after trimming, so a caller can tell an empty input from a text
        // to be qualified.
        bool current_directory;
    };
    for (auto const& row : {
             case_row{L"D:\\New\\Lumenix 8", L"D:\\New\\Lumenix 8", false},
             case_row{L"  D:\\New\\Lumenix 8\\  ", L"D:\\New\\Lumenix 8", false},
             case_row{L"D:\\New\\\\", L"D:\\New\\", false},
             case_row{L"D:", L"D:\\", false},
             case_row{L" d: ", L"d:\\", false},
             case_row{L"D:\\", L"D:\\", false},
             case_row{L"\\", L"\\", false},
             case_row{L"\\\\server\\", L"\\\\server\\", false},
             case_row{L"\\\\server\\share\\", L"\\\\server\\share", false},
             case_row{L"Apps\\", L"Apps", false},
             case_row{L"\tApps", L"\tApps", false},
             case_row{L"", L"", true},
             case_row{L"   ", L"", true},
         }) {
        typed_path prepared = prepare_typed_path(row.typed);
        EXPECT_EQ(prepared.error, 0u);
        EXPECT_EQ(prepared.text, row.text) << text(row.typed);
        EXPECT_EQ(prepared.use_current_directory, row.current_directory)
            << text(row.typed);
    }
}

TEST(folder_rules, typed_paths_of_260_characters_or_more_are_refused) {
    // 3 characters for the drive root and 256 letters make 259, the longest text accepted; the
    // refused one below has a single letter more.
    std::wstring longest = L"D:\\" + std::wstring(longest_path - 3, L'a');
    EXPECT_EQ(prepare_typed_path(longest).error, 0u);
    EXPECT_EQ(prepare_typed_path(longest).text, longest);
    typed_path refused = prepare_typed_path(longest + L"a");
    // The HRESULT form of the Windows error 206 (0xCE), a file name that is too long.
    EXPECT_EQ(refused.error, 0x800700CEu);
    EXPECT_TRUE(refused.text.empty());
    // Blank input also leaves the text empty, but sets this flag. After a refusal it has to stay
    // false, or an overlong text would be taken for the current folder.
    EXPECT_FALSE(refused.use_current_directory);
    // The length counts before the blanks go.
    EXPECT_EQ(prepare_typed_path(std::wstring(longest_path + 1, L' ')).error, 0x800700CEu);
}

// check_folder_text returns the kind of problem together with the component that causes it, so
// that a message can quote the name. Problems of the whole text, not_full_path and too_long, leave
// the part empty.
TEST(folder_rules, a_folder_text_that_windows_cannot_create_is_named_with_its_reason) {
    // The folder's length and this room together may not exceed 259, so a folder of 229 characters
    // passes and the row with one letter more is too_long.
    constexpr std::size_t room = 30;  // as the installation keeps inside its folder
    // The longest folder that leaves the room: 259 - 30 characters.
    std::wstring const longest = L"C:\\" + std::wstring(longest_path - room - 3, L'a');
    struct case_row {
        std::wstring folder;
        folder_problem problem;
        std::wstring part;
    };
    // The part is the whole component, not the single character: a?b and not "?". Device names are
    // matched without regard to case, on what precedes the first dot and with blanks before it
    // ignored, so LPT9 .log is refused. The name has to match entirely, which is why COMPUTER and
    // icon.d pass. The superscript two in the COM row counts as a port digit.
    for (auto const& row : {
             case_row{L"C:\\Program Files\\Lumenix 8", folder_problem::none, L""},
             case_row{L"\\\\server\\share\\Lumenix 8", folder_problem::none, L""},
             case_row{L"C:\\", folder_problem::none, L""},
             case_row{L"C:\\Apps\\icon.d\\x", folder_problem::none, L""},
             case_row{L"C:\\COMPUTER", folder_problem::none, L""},
             case_row{longest, folder_problem::none, L""},
             case_row{L"", folder_problem::not_full_path, L""},
             case_row{L"Lumenix 8", folder_problem::not_full_path, L""},
             case_row{L"D:Apps", folder_problem::not_full_path, L""},
             case_row{L"\\Apps", folder_problem::not_full_path, L""},
             case_row{L"\\\\server", folder_problem::not_full_path, L""},
             case_row{L"C:\\<>", folder_problem::bad_character, L"<>"},
             case_row{L"C:\\Apps\\a?b", folder_problem::bad_character, L"a?b"},
             case_row{L"C:\\Apps\\a:b", folder_problem::bad_character, L"a:b"},
             case_row{L"C:\\Apps\\a\"b", folder_problem::bad_character, L"a\"b"},
             case_row{L"C:\\Apps\\tab\there", folder_problem::bad_character, L"tab\there"},
             case_row{L"\\\\?\\C:\\Apps", folder_problem::bad_character, L"?"},
             case_row{L"\\\\.\\C:\\Apps", folder_problem::bad_ending, L"."},
             case_row{L"C:\\Apps.\\Lumenix", folder_problem::bad_ending, L"Apps."},
             case_row{L"C:\\Apps \\Lumenix", folder_problem::bad_ending, L"Apps "},
             case_row{L"C:\\CON", folder_problem::device_name, L"CON"},
             case_row{L"C:\\Apps\\nul.txt", folder_problem::device_name, L"nul.txt"},  // whatever the extension
             case_row{L"C:\\Apps\\con.d", folder_problem::device_name, L"con.d"},
             case_row{L"C:\\Apps\\Com1", folder_problem::device_name, L"Com1"},
             case_row{L"C:\\Apps\\LPT9 .log", folder_problem::device_name, L"LPT9 .log"},
             case_row{L"C:\\Apps\\COM\u00B2", folder_problem::device_name, L"COM\u00B2"},
             case_row{L"C:\\conin$", folder_problem::device_name, L"conin$"},
             case_row{longest + L"b", folder_problem::too_long, L""},
         }) {
        folder_check const check = check_folder_text(row.folder, room);
        EXPECT_EQ(check.problem, row.problem) << text(row.folder);
        EXPECT_EQ(check.part, row.part) << text(row.folder);
    }
}

// The drive comes back with its case as typed and without a separator; a network path and a
// relative one have none and give an empty text.
TEST(folder_rules, drive_of_a_folder) {
    EXPECT_EQ(drive_of(L"d:\\Apps"), L"d:");
    EXPECT_EQ(drive_of(L"\\\\server\\share"), L"");
    EXPECT_EQ(drive_of(L"Apps"), L"");
}
