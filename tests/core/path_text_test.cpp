// Paths as text: joining, splitting, parents, roots.
#include "text/path_text.h"

#include <gtest/gtest.h>

namespace {
// Turns each bar into the platform's separator; a backslash written in the text stays, so expected
// values can mix fixed and platform-dependent separators.
std::wstring native(std::wstring text) {
    for (auto& c : text)
        if (c == L'|') c = path_separator;
    return text;
}
}  // namespace

TEST(path_text, join) {
    EXPECT_EQ(join_path(L"", L"a.txt"), L"a.txt");
    // An inserted separator is the platform's, while one already at the end is kept, as the next
    // two checks show.
    EXPECT_EQ(join_path(L"C:\\Dir", L"a.txt"), native(L"C:\\Dir|a.txt"));
    EXPECT_EQ(join_path(L"C:\\Dir\\", L"a.txt"), L"C:\\Dir\\a.txt");
    EXPECT_EQ(join_path(L"/tmp/", L"a"), L"/tmp/a");
}

TEST(path_text, file_name_and_parent) {
    struct row {
        std::wstring path, name, parent;
    };
    // A root keeps its separator and is its own parent. Trailing separators give an empty name,
    // yet the parent still drops the last element: "C:\a\b\\" yields "C:\a".
    row const rows[] = {
        {L"C:\\build\\Lumenix.exe", L"Lumenix.exe", L"C:\\build"},
        {L"C:\\build/bin\\x.dll", L"x.dll", L"C:\\build/bin"},
        {L"C:\\a", L"a", L"C:\\"},
        {L"C:\\", L"", L"C:\\"},
        {L"C:\\a\\b\\\\", L"", L"C:\\a"},
        {L"Lang\\x.dll", L"x.dll", L"Lang"},
        {L"x.dll", L"x.dll", L""},
        {L"/tmp/a/b", L"b", L"/tmp/a"},
        {L"/tmp", L"tmp", L"/"},
        {L"/", L"", L"/"},
        {L"", L"", L""},
    };
    for (auto const& r : rows) {
        EXPECT_EQ(file_name_of(r.path), r.name) << r.path;
        EXPECT_EQ(parent_of(r.path), r.parent) << r.path;
    }
}

TEST(path_text, absolute_paths) {
    EXPECT_TRUE(is_absolute_path(L"C:\\Samples"));
    EXPECT_TRUE(is_absolute_path(L"d:/Samples"));
    EXPECT_TRUE(is_absolute_path(L"\\\\server\\share"));
    EXPECT_FALSE(is_absolute_path(L"Lumenix Examples"));
    // A drive letter without a separator is relative to that drive's current folder.
    EXPECT_FALSE(is_absolute_path(L"C:Samples"));
    EXPECT_FALSE(is_absolute_path(L""));
#ifdef _WIN32
    // Without a drive, a leading separator on Windows still depends on the current drive.
    EXPECT_FALSE(is_absolute_path(L"\\Samples"));
#else
    EXPECT_TRUE(is_absolute_path(L"/home/user/Samples"));
#endif
}

TEST(path_text, elements) {
    // Both kinds of separator split, and the empty pieces from doubled or trailing ones are
    // dropped.
    EXPECT_EQ(path_elements(L"<CommonData>\\A\\\\B/"),
              (std::vector<std::wstring_view>{L"<CommonData>", L"A", L"B"}));
    EXPECT_TRUE(path_elements(L"\\").empty());
}
