// The language candidates of the text lookup against a program whose string
// blocks exist in chosen languages (tests/fixtures/strings).
#include "product/texts.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

namespace {

// Looks up strings in a fixture module and checks which language's block answers. The module is
// loaded as data once, on the first call of fixture_module, and is shared until the process ends,
// when module_freer releases it. Each row pairs a language and a string id with the text expected,
// so a wrong choice shows as another block's text.
struct module_freer {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};

HMODULE fixture_module() {
    static std::unique_ptr<std::remove_pointer_t<HMODULE>, module_freer> const module(
        LoadLibraryExW(fixture_path(L"strings_languages.exe").c_str(), nullptr,
                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    return module.get();
}

}  // namespace

TEST(lookup_string, takes_the_best_language_in_which_the_block_exists) {
    ASSERT_NE(fixture_module(), nullptr);
    struct case_row {
        std::uint16_t langid;
        unsigned id;
        wchar_t const* expected;
        char const* why;
    };
    // A string lies in block id / 16 + 1, at entry id % 16: 16 and 17 are entries 0 and 1 of block
    // 2, while 32, 48 and 64 open blocks 3, 4 and 5.
    for (auto row : {
             case_row{0x0C07, 16, L"de-AT", "the exact language"},
             case_row{0x0807, 16, L"de-DE", "the default sublanguage"},
             case_row{0x0807, 17, L"", "the block chosen lacks the entry: not found"},
             case_row{0x0807, 32, L"de block 3", "the neutral sublanguage"},
             case_row{0x0415, 32, L"neutral block 3", "the neutral default"},
             case_row{0x0415, 16, L"neutral", "the neutral default before the loader's choice"},
             case_row{0x0415, 48, L"en block 4", "no candidate: the loader's choice, here the only block"},
             case_row{0x0000, 48, L"en block 4", "language 0: the loader's choice"},
             case_row{0x0C07, 64, L"", "a block in no language"},
         }) {
        EXPECT_EQ(lookup_string(fixture_module(), row.langid, row.id), row.expected) << row.why;
    }
}
