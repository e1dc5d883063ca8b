// The demo payload that LumenixSetup.exe carries (resources/payload): it is
// resource 260/134 of the built program, verifies, and its directory has
// every kind of entry in the folders its placeholders name. A program of its
// own: under Wine here, an extraction into the real folders that follows this
// test in the same process stops and never returns.
#include "payload/payload.h"
#include "payload/shell_folder.h"
#include "support/setup_module.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct listed_entry {
    std::uint32_t kind;
    std::wstring folder;
    std::wstring name;
};

std::wstring folder_of(std::wstring const& path) { return path.substr(0, path.find_last_of(L'\\')); }
std::wstring name_of(std::wstring const& path) { return path.substr(path.find_last_of(L'\\') + 1); }

}  // namespace

TEST(setup_program_payload, verifies_and_holds_every_kind_in_its_folders) {
    HMODULE const setup = setup_module();
    ASSERT_NE(setup, nullptr);
    // Found in the setup program itself, not in this test program's own payload.
    ASSERT_NE(FindResourceW(setup, MAKEINTRESOURCEW(134), MAKEINTRESOURCEW(260)), nullptr);
    memory_istream payload = open_payload_resource(setup);
    ASSERT_TRUE(verify_payload(payload));
    payload.clear();
    payload.seekg(0);

    // Read the directory by extracting with every file skipped.
    std::wstring const install = L"C:\\Program Files\\Veltrand Works\\Lumenix 8";
    std::wstring const samples = L"Lumenix Examples";
    std::wstring const work = L"C:\\users\\Public\\Temp\\work";
    std::vector<listed_entry> entries;
    bool finished = false;
    ASSERT_TRUE(extract_payload(payload, install, samples, work, [&](notification const& n) {
        if (auto const* begin = std::get_if<notification::file_begin>(&n)) {
            entries.push_back({begin->entry->kind, folder_of(begin->entry->destination),
                               name_of(begin->entry->destination)});
            return notification::result::skip;
        }
        if (std::holds_alternative<notification::finished>(n)) finished = true;
        return notification::result::proceed;
    }));
    EXPECT_TRUE(finished);

    std::wstring const common_data = shell_folder(csidl::common_appdata, csidl::appdata, true);
    std::wstring const user_data = shell_folder(csidl::appdata, 0, false);
    std::wstring const common_desktop =
        shell_folder(csidl::common_desktop_directory, csidl::desktop_directory, true);
    std::wstring const maker = common_data + L"\\Veltrand Works";

    std::map<std::uint32_t, int> per_kind;
    std::set<std::wstring> folders_of_shared_data, names_of_runtime_setup;
    for (listed_entry const& entry : entries) {
        SCOPED_TRACE(entry.folder + L"\\" + entry.name);
        ++per_kind[entry.kind];
        switch (entry.kind) {
        case language_module: EXPECT_EQ(entry.folder, install + L"\\Lang"); break;
        case main_program: EXPECT_EQ(entry.folder + L"\\" + entry.name, install + L"\\Lumenix.exe"); break;
        case uninstaller: EXPECT_EQ(entry.folder + L"\\" + entry.name, install + L"\\Uninstall.exe"); break;
        case shared_data: folders_of_shared_data.insert(entry.folder); break;
        case sample:
            EXPECT_TRUE(entry.folder == common_desktop + L"\\" + samples ||
                        entry.folder == maker + L"\\Textures\\Lumenix");
            break;
        case runtime_setup:
            EXPECT_EQ(entry.folder, work);
            names_of_runtime_setup.insert(entry.name);
            break;
        default: ADD_FAILURE() << "kind " << entry.kind;
        }
    }
    EXPECT_EQ(per_kind, (std::map<std::uint32_t, int>{{0, 4}, {1, 1}, {2, 1}, {3, 4}, {4, 3}, {5, 6}}));
    // The product's own shared folder, another product's of the same maker,
    // and the user's.
    EXPECT_EQ(folders_of_shared_data,
              (std::set<std::wstring>{maker + L"\\Lumenix 8", maker + L"\\Prismal 3",
                                      user_data + L"\\Veltrand Works\\Lumenix 8"}));
    EXPECT_EQ(names_of_runtime_setup,
              (std::set<std::wstring>{L"DSETUP.dll", L"dsetup32.dll", L"dxdllreg_x86.cab", L"dxupdate.cab",
                                      L"Jun2010_D3DCompiler_43_x86.cab", L"Jun2010_d3dx9_43_x86.cab"}));
}
