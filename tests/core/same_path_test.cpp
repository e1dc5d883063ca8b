// The three-step test of whether two recorded paths name the same thing.
#include "records/same_path.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

using kiv::equal_as_paths;
using kiv::path_elements;
using kiv::same_path;

// Either slash gives the root element as one backslash, a run of slashes counts once, and a slash
// at the end leaves an empty last element. A drive without a slash after it, as in c:a, gets no
// root element.
TEST(same_path, elements_of_a_path) {
    using list = std::vector<std::wstring>;
    EXPECT_EQ(path_elements(L"C:\\a\\b"), (list{L"C:", L"\\", L"a", L"b"}));
    EXPECT_EQ(path_elements(L"C:/a//b/"), (list{L"C:", L"\\", L"a", L"b", L""}));
    EXPECT_EQ(path_elements(L"c:a"), (list{L"c:", L"a"}));
    EXPECT_EQ(path_elements(L"\\\\server\\share\\x"), (list{L"\\\\server", L"\\", L"share", L"x"}));
    EXPECT_EQ(path_elements(L"/tmp/x"), (list{L"\\", L"tmp", L"x"}));
    EXPECT_EQ(path_elements(L"a\\b"), (list{L"a", L"b"}));
    EXPECT_EQ(path_elements(L""), list{});
}

TEST(same_path, first_criterion_compares_elements_with_case) {
    struct row {
        const wchar_t* a;
        const wchar_t* b;
        bool equal;
    };
    for (auto [a, b, equal] : {
             row{L"C:\\Apps\\Lumenix 8", L"C:/Apps/Lumenix 8", true},
             row{L"C:\\Apps\\\\Lumenix 8", L"C:\\Apps\\Lumenix 8", true},
             row{L"C:\\Apps\\Lumenix 8", L"C:\\Apps\\lumenix 8", false},
             row{L"C:\\Apps", L"C:Apps", false},
             row{L"\\\\server\\x", L"\\server\\x", false},
             row{L"C:\\Apps\\", L"C:\\Apps", false},
             row{L"C:\\Apps\\.\\x", L"C:\\Apps\\x", false},  // no normalisation here
         }) {
        EXPECT_EQ(equal_as_paths(a, b), equal) << testing::PrintToString(std::wstring(a)) << " "
                                               << testing::PrintToString(std::wstring(b));
        // Unequal rows are not passed on to same_path, because its later steps may still find such
        // a pair equal, for example two names that differ only in case.
        if (equal) {
            EXPECT_TRUE(same_path(std::wstring(a), std::wstring(b)));
        }
    }
}

TEST(same_path, the_file_system_decides_for_existing_paths) {
    scratch_folder f;
    // The folder has to exist, since a POSIX system resolves sub/.. by walking through sub.
    std::filesystem::create_directory(f / L"sub");
    write_bytes(f / L"file.txt", "x");
    write_bytes(f / L"other.txt", "y");
    EXPECT_TRUE(same_path(f / L"sub/../file.txt", f / L"file.txt"));
    EXPECT_TRUE(same_path(f / L"./sub", f / L"sub/"));
    EXPECT_FALSE(same_path(f / L"file.txt", f / L"other.txt"));
    // Two spellings that differ in case: one file where names ignore case,
    // two different files where they do not, and the file system says which.
    write_bytes(f / L"Case.txt", "upper");
    write_bytes(f / L"case.txt", "lower");
    // Where names ignore case the second write replaced the text of the first file, so Case.txt
    // now reads "lower". Elsewhere it still reads "upper", and the expected answer follows from
    // that.
    const bool one_file = read_bytes(f / L"Case.txt") == "lower";
    EXPECT_EQ(same_path(f / L"Case.txt", f / L"case.txt"), one_file);
}

TEST(same_path, paths_that_cannot_be_opened_compare_normalised_and_ignoring_case) {
    scratch_folder f;
    // Neither path exists, so names decide: gone/../Data.BIN is reduced to Data.BIN, which equals
    // data.bin once case is ignored.
    EXPECT_TRUE(same_path(f / L"gone/../Data.BIN", f / L"data.bin"));
    EXPECT_TRUE(same_path(f / L"Gone/Folder/", f / L"gone/folder"));
    EXPECT_FALSE(same_path(f / L"gone/a", f / L"gone"));
    EXPECT_FALSE(same_path(f / L"gone/a", f / L"gone/b"));
    // One of the two exists: still compared by name.
    write_bytes(f / L"present.txt", "");
    // Where names have case, PRESENT.TXT does not exist and the first path cannot be opened.
    // Taking out PRESENT.TXT/.. by text alone leaves present.txt, the same name as the second
    // path.
    EXPECT_TRUE(same_path(f / L"PRESENT.TXT/../present.txt", f / L"present.txt"));
    // Relative paths are made absolute first.
    EXPECT_TRUE(same_path(std::wstring(L"no-such-x/../no-such-Y"), std::wstring(L"./NO-SUCH-y")));
}
