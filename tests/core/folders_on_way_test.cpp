// Which folder on the way to an installation folder someone other than the
// administrators could rename or replace after the installation: the
// decision over the rights of each folder and of its parent, and links on
// the way, answered by the seams (Wine keeps no DACLs and makes no links);
// without Windows, real symbolic links too.
#include "guarded_files/folder_rights.h"
#include "guarded_files/folders_on_way.h"
#include "guarded_files/link_guard.h"
#include "winsys/scoped_seam.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

using kiv::access_entry;
using kiv::object_rights;
using kiv::trustee;
namespace ace = kiv::ace;

// Rights masks as Windows numbers them.
constexpr std::uint32_t full_control = 0x001F01FF;
// Reading, running and listing only. The mask holds none of the rights that could rename or
// replace a folder, so a folder where others have just this is kept.
constexpr std::uint32_t read_and_execute = 0x001200A9;
// Includes DELETE (0x00010000) on the folder itself, but neither FILE_DELETE_CHILD (0x40) nor
// WRITE_DAC (0x00040000). DELETE alone is enough to make the folder changeable.
constexpr std::uint32_t modify = 0x001301BF;
// Lets its holder make new folders but not touch existing ones, so a root that grants no more than
// this still counts as kept.
constexpr std::uint32_t add_subfolder = 0x00000004;
// Held on a folder, this right allows its children to be deleted whatever their own entries say.
// That is why the rights of a parent matter as much as those of the folder itself.
constexpr std::uint32_t delete_child = 0x00000040;
constexpr std::uint32_t delete_right = 0x00010000;
// Whoever may rewrite the entries can grant himself any other right, so holding this one counts as
// much as holding them all.
constexpr std::uint32_t write_dac = 0x00040000;

constexpr std::uint8_t inherit_all = ace::object_inherit | ace::container_inherit;
// The flag Windows puts on an entry that came from the parent. It only tells the origin; the entry
// grants its rights like one set directly.
constexpr std::uint8_t inherited = 0x10;

// A folder as Program Files' are: the administrators' full control, the
// users' reading.
object_rights kept() {
    // The first flag says that the owner is trusted, the second that there is a DACL at all; the
    // rows for a root without a DACL set the second to false.
    return {true, true,
            {{ace::allowed, inherit_all, full_control, trustee::administrators},
             {ace::allowed, inherit_all, read_and_execute, trustee::other}}};
}

// Starts from kept() and adds entries at its end, so that a row spells out only what sets its
// folder apart. The owner stays trusted unless a row says otherwise.
object_rights with(std::vector<access_entry> const& added, bool owner_trusted = true) {
    object_rights rights = kept();
    rights.owner_trusted = owner_trusted;
    rights.entries.insert(rights.entries.end(), added.begin(), added.end());
    return rights;
}

// The root of a second NTFS drive: authenticated users may add folders to
// it, and get Modify on what is made in it (inherit-only here).
object_rights second_drive_root() {
    // The two entries act at different places. The first grants add_subfolder on the root itself.
    // The second is inherit-only: it grants nothing on the root and takes effect in the folders
    // made below it. Read as a right on the root, its Modify would make every such drive
    // changeable.
    return with({{ace::allowed, 0, add_subfolder, trustee::other},
                 {ace::allowed, inherit_all | ace::inherit_only, modify, trustee::other}});
}

// A folder made by a user in that root: the user owns it, and Modify for
// authenticated users is inherited.
object_rights made_by_a_user_on_second_drive() {
    // Without the inherit-only flag the entry now applies to the folder itself. The false makes
    // the owner untrusted as well; either of the two would be enough, as rows further down show
    // with an untrusted owner alone and with Modify alone.
    return with({{ace::allowed, inherited | inherit_all, modify, trustee::other}}, false);
}

// The seams as a case sets them: what exists, what is a link, and the rights
// of each folder (everything else is kept).
std::set<std::wstring> present, links;
// Globals, because the probes below are plain functions with no state of their own. A test fills
// them before it calls the code under test.
std::map<std::wstring, object_rights> rights;

kiv::path_probe test_probe(std::wstring const& path) {
    return {present.contains(path) || links.contains(path), links.contains(path)};
}

// A folder without an entry answers as kept, so a finding can come only from what the row itself
// lists.
std::optional<object_rights> test_rights(std::wstring const& path) {
    auto const found = rights.find(path);
    return found == rights.end() ? kept() : found->second;
}

class folders_on_way : public ::testing::Test {
protected:
    // The sets outlive the fixture object; without this, the folders and rights of one test would
    // still answer in the next.
    void TearDown() override {
        present.clear();
        links.clear();
        rights.clear();
    }

private:
    // Both replacements are members so that they are in place before the test body starts and stay
    // for as long as the fixture lives.
    kiv::scoped_seam<kiv::link_prober> const link_seam_{kiv::replace_link_prober, &test_probe};
    kiv::scoped_seam<kiv::rights_prober> const rights_seam_{kiv::replace_rights_prober, &test_rights};
};

}  // namespace

TEST_F(folders_on_way, the_first_folder_that_others_could_rename_or_replace) {
    struct row {
        char const* what;
        // The installation folder as the user gave it. It need not exist, and mostly does not in
        // these rows.
        wchar_t const* folder;
        std::set<std::wstring> present;
        std::set<std::wstring> links;
        std::map<std::wstring, object_rights> rights;
        // The expected folder, empty when every existing folder is kept or when there is no way to
        // examine, as with a relative path or a drive that is not there.
        std::wstring changeable;
    };
    // Where users may delete children, the folder named depends on the place. If the root grants
    // it and a folder exists below, that folder is named, since it is what can go: E:\Apps and not
    // E:\. If nothing exists below, the root itself is named. Any other folder that grants it is
    // named itself, as C:\Shared is, whether or not the installation folder already exists. A link
    // ends the search even when a changeable folder lies behind it.
    row const rows[] = {
        {"Program Files, every folder kept",
         L"C:\\Program Files\\Veltrand Works\\Lumenix 8",
         {L"C:\\", L"C:\\Program Files", L"C:\\Program Files\\Veltrand Works"}, {}, {}, L""},
        {"a second drive's root, nothing below it yet: the run makes the rest",
         L"D:\\Games\\Lumenix 8", {L"D:\\"}, {}, {{L"D:\\", second_drive_root()}}, L""},
        {"a folder that a user made on a second drive",
         L"D:\\Games\\Lumenix 8", {L"D:\\", L"D:\\Games"}, {},
         {{L"D:\\", second_drive_root()}, {L"D:\\Games", made_by_a_user_on_second_drive()}}, L"D:\\Games"},
        {"the first such folder, though one below it is kept",
         L"D:\\Games\\Veltrand Works\\Lumenix 8", {L"D:\\", L"D:\\Games", L"D:\\Games\\Veltrand Works"}, {},
         {{L"D:\\Games", made_by_a_user_on_second_drive()}}, L"D:\\Games"},
        {"a folder owned by a user, with the administrators' entries only",
         L"C:\\Tools\\Lumenix 8", {L"C:\\", L"C:\\Tools"}, {}, {{L"C:\\Tools", with({}, false)}}, L"C:\\Tools"},
        {"a folder whose rights users may change",
         L"C:\\Tools\\Lumenix 8", {L"C:\\", L"C:\\Tools"}, {},
         {{L"C:\\Tools", with({{ace::allowed, 0, write_dac, trustee::other}})}}, L"C:\\Tools"},
        {"a folder that users may delete",
         L"C:\\Tools\\Lumenix 8", {L"C:\\", L"C:\\Tools", L"C:\\Tools\\Lumenix 8"}, {},
         {{L"C:\\Tools\\Lumenix 8", with({{ace::allowed, 0, delete_right, trustee::other}})}},
         L"C:\\Tools\\Lumenix 8"},
        {"the root lets users delete its children: the kept folder in it can go",
         L"E:\\Apps\\Lumenix 8", {L"E:\\", L"E:\\Apps"}, {},
         {{L"E:\\", with({{ace::allowed, 0, delete_child, trustee::other}})}}, L"E:\\Apps"},
        {"a kept parent that lets users delete its children: the existing folder in it can go",
         L"C:\\Shared\\Lumenix 8", {L"C:\\", L"C:\\Shared", L"C:\\Shared\\Lumenix 8"}, {},
         {{L"C:\\Shared", with({{ace::allowed, 0, delete_child, trustee::other}})}}, L"C:\\Shared"},
        {"the deepest folder lets users delete its children: the folder the run makes can go",
         L"C:\\Shared\\Lumenix 8", {L"C:\\", L"C:\\Shared"}, {},
         {{L"C:\\Shared", with({{ace::allowed, 0, delete_child, trustee::other}})}}, L"C:\\Shared"},
        {"a root without a DACL (FAT), nothing below it",
         L"F:\\Lumenix 8", {L"F:\\"}, {}, {{L"F:\\", object_rights{true, false, {}}}}, L"F:\\"},
        {"a denial does not take back a parent's delete-child",
         L"E:\\Apps\\Lumenix 8", {L"E:\\", L"E:\\Apps"}, {},
         {{L"E:\\", with({{ace::allowed, 0, delete_child, trustee::other}})},
          {L"E:\\Apps", with({{ace::denied, 0, delete_right, trustee::other}})}},
         L"E:\\Apps"},
        {"a link on the way, though kept",
         L"C:\\ProgramData\\Veltrand Works\\Lumenix 8", {L"C:\\", L"C:\\ProgramData"},
         {L"C:\\ProgramData\\Veltrand Works"}, {}, L"C:\\ProgramData\\Veltrand Works"},
        {"a link before a folder that others may change",
         L"C:\\Apps\\Link\\Open\\Lumenix 8", {L"C:\\", L"C:\\Apps", L"C:\\Apps\\Link\\Open"}, {L"C:\\Apps\\Link"},
         {{L"C:\\Apps\\Link\\Open", with({}, false)}}, L"C:\\Apps\\Link"},
        {"a share whose folders are kept",
         L"\\\\server\\share\\Apps\\Lumenix 8", {L"\\\\server\\share\\", L"\\\\server\\share\\Apps"}, {}, {}, L""},
        {"a share with a folder that users may delete",
         L"\\\\?\\UNC\\server\\share\\Apps\\Lumenix 8", {L"\\\\server\\share\\", L"\\\\server\\share\\Apps"}, {},
         {{L"\\\\server\\share\\Apps", with({{ace::allowed, 0, modify, trustee::other}})}},
         L"\\\\server\\share\\Apps"},
        {"a share root that others may change, nothing below it",
         L"\\\\server\\open\\Lumenix 8", {L"\\\\server\\open\\"}, {},
         {{L"\\\\server\\open\\", with({{ace::allowed, 0, full_control, trustee::other}})}},
         L"\\\\server\\open\\"},
        {"a drive that does not exist", L"Q:\\Apps\\Lumenix 8", {}, {}, {{L"Q:\\", with({}, false)}}, L""},
        {"a relative path", L"Apps\\Lumenix 8", {L"C:\\"}, {}, {}, L""},
        {"the normal form is asked, not the text as typed",
         L"d:/Games/./x/../Lumenix 8", {L"D:\\", L"D:\\Games"}, {},
         {{L"D:\\Games", made_by_a_user_on_second_drive()}}, L"D:\\Games"},
    };
    for (row const& r : rows) {
        SCOPED_TRACE(r.what);
        // The three sets are replaced as a whole, so nothing of the previous row remains, and rows
        // can be reordered or removed freely.
        present = r.present;
        links = r.links;
        rights = r.rights;
        EXPECT_EQ(kiv::changeable_folder_on_way(r.folder), r.changeable);
    }
}

// The folder comes with what decided it, for the log: its owner, the right
// that someone else holds on it (or on the root above it), or a link.
TEST_F(folders_on_way, the_changeable_folder_comes_with_what_decided_it) {
    // SIDs of a domain that no machine knows: with Windows the accounts' names
    // are looked up, and these have none.
    object_rights owned_by_a_user = with({}, false);
    // with() clears only the trust flag. The reason quotes the owner's SID, which therefore has to
    // be set separately.
    owned_by_a_user.owner = L"S-1-5-21-1-2-3-1001";
    struct row {
        char const* what;
        wchar_t const* folder;
        std::set<std::wstring> present;
        std::set<std::wstring> links;
        std::map<std::wstring, object_rights> rights;
        // Path and reason together; in the last row, where nothing is changeable, both are empty.
        kiv::changeable_folder changeable;
    };
    // A right is reported by its holder, its Windows name and its mask in eight hex digits. When
    // the root is at fault but the folder below it is named, the reason has to mention the root,
    // or a reader of the log would look for the entry on the wrong folder.
    row const rows[] = {
        {"an owner", L"C:\\Tools\\Lumenix 8", {L"C:\\", L"C:\\Tools"}, {}, {{L"C:\\Tools", owned_by_a_user}},
         {L"C:\\Tools", L"its owner is S-1-5-21-1-2-3-1001"}},
        {"a right on the folder",
         L"C:\\Tools\\Lumenix 8", {L"C:\\", L"C:\\Tools"}, {},
         {{L"C:\\Tools", with({{ace::allowed, 0, write_dac, trustee::other, L"S-1-5-21-1-2-3-1002"}})}},
         {L"C:\\Tools", L"S-1-5-21-1-2-3-1002 holds WRITE_DAC (0x00040000)"}},
        {"a right on the root above it",
         L"E:\\Apps\\Lumenix 8", {L"E:\\", L"E:\\Apps"}, {},
         {{L"E:\\", with({{ace::allowed, 0, delete_child, trustee::other, L"S-1-5-21-1-2-3-1003"}})}},
         {L"E:\\Apps",
          L"the root \"E:\\\" above it is not kept: S-1-5-21-1-2-3-1003 holds FILE_DELETE_CHILD (0x00000040)"}},
        {"a root without a DACL, nothing below it",
         L"F:\\Lumenix 8", {L"F:\\"}, {}, {{L"F:\\", object_rights{true, false, {}}}},
         {L"F:\\", L"it has no DACL, which lets everybody do everything"}},
        {"a link", L"C:\\Apps\\Link\\Lumenix 8", {L"C:\\", L"C:\\Apps"}, {L"C:\\Apps\\Link"}, {},
         {L"C:\\Apps\\Link", L"it is a link"}},
        {"nothing", L"C:\\Apps\\Lumenix 8", {L"C:\\", L"C:\\Apps"}, {}, {}, {}},
    };
    for (row const& r : rows) {
        SCOPED_TRACE(r.what);
        present = r.present;
        links = r.links;
        rights = r.rights;
        kiv::changeable_folder const found = kiv::find_changeable_folder_on_way(r.folder);
        EXPECT_EQ(found.path, r.changeable.path);
        EXPECT_EQ(found.reason, r.changeable.reason);
        // The short form has to name the same folder as the detailed one, so every row checks
        // both.
        EXPECT_EQ(kiv::changeable_folder_on_way(r.folder), r.changeable.path);
    }
}

TEST_F(folders_on_way, the_way_is_the_root_then_each_existing_folder_down_to_a_link) {
    // Below exists behind the link and the installation folder does not. Neither may appear in the
    // result, for two different reasons: the walk ends at a link, and a folder that does not exist
    // is left out.
    present = {L"\\\\server\\share\\", L"\\\\server\\share\\Apps", L"\\\\server\\share\\Apps\\Link\\Below"};
    links = {L"\\\\server\\share\\Apps\\Link"};
    rights = {{L"\\\\server\\share\\Apps", with({}, false)}};
    std::vector<kiv::folder_on_way> const way = kiv::way_to_folder(L"\\\\server\\share\\Apps\\Link\\Below\\Lumenix 8");
    // Stops the test on a wrong count, since the lines below index the elements directly.
    ASSERT_EQ(way.size(), 3u);
    EXPECT_EQ(way[0].path, L"\\\\server\\share\\");
    EXPECT_TRUE(way[0].kept);
    EXPECT_EQ(way[1].path, L"\\\\server\\share\\Apps");
    // A folder that is not kept is marked and the walk goes on past it; only a link ends it. The
    // caller that looks for the first changeable folder depends on this mark.
    EXPECT_FALSE(way[1].kept);
    EXPECT_FALSE(way[1].link);
    EXPECT_EQ(way[2].path, L"\\\\server\\share\\Apps\\Link");
    EXPECT_TRUE(way[2].link);
}

#ifndef _WIN32
// Real symbolic links on the way, with every folder's rights kept through
// the seam: the link is found by the file system itself.
TEST(folders_on_way_links, a_real_symbolic_link_on_the_way_is_named) {
    scratch_folder scratch;
    // The scratch folder may itself lie behind a link, as temporary folders do on some systems.
    // That link would come first on the way and be named in place of the one made here, so the
    // base is resolved beforehand.
    fs::path const base = fs::canonical(kiv::native_path(scratch.path()));
    fs::create_directories(base / "real" / "Lumenix 8");
    fs::create_directory_symlink(base / "real", base / "link");
    // Only the rights are replaced. The link prober stays the real one, which is why this test
    // does not use the fixture with its two seams. The object needs a name: a temporary would end
    // with this statement, before the checks run.
    kiv::scoped_seam const kept_rights(kiv::replace_rights_prober, [](std::wstring const&) {
        return std::optional<object_rights>(kept());
    });
    // The control case: the same folder reached without the link. It shows that nothing else on
    // the way is reported, so the next two results are due to the link.
    EXPECT_EQ(kiv::changeable_folder_on_way(kiv::wide_path(base / "real" / "Lumenix 8")), L"");
    EXPECT_EQ(kiv::changeable_folder_on_way(kiv::wide_path(base / "link" / "Lumenix 8")),
              kiv::wide_path(base / "link"));
    // The rest of the path does not exist behind the link. The link is still named, since it comes
    // before the missing part.
    EXPECT_EQ(kiv::changeable_folder_on_way(kiv::wide_path(base / "link" / "missing" / "Lumenix 8")),
              kiv::wide_path(base / "link"));
}
#endif
