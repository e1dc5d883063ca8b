// The guard of elevated file operations: which path lies inside which folder,
// which element on the way is a link, and operations that refuse links. The
// decisions run against answers of the probes (a link, a foreign owner) that
// Wine cannot make; without Windows, real symbolic links stand for reparse
// points.
#include "payload/users_grant_policy.h"
#include "support/scratch_folder.h"
#include "guarded_files/binary_file.h"
#include "guarded_files/link_guard.h"
#include "winsys/scoped_seam.h"
#include "winsys/trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(link_guard, inside_compares_normal_absolute_paths_name_by_name) {
    struct row {
        wchar_t const* root;
        wchar_t const* path;
        bool inside;
    };
    for (auto [root, path, inside] : {
             row{L"C:\\ProgramData", L"C:\\ProgramData", true},
             row{L"C:\\ProgramData", L"C:\\ProgramData\\Veltrand Works\\x.xml", true},
             row{L"C:\\ProgramData\\", L"c:/programdata/Veltrand Works", true},
             row{L"C:\\Program Files", L"C:\\Program Files (x86)\\Lumenix 8", false},  // a prefix, not a name
             row{L"C:\\ProgramData", L"C:\\ProgramData\\..\\Windows\\System32", false},
             row{L"C:\\ProgramData", L"C:\\ProgramData\\a\\..\\b", true},
             row{L"C:\\ProgramData", L"C:\\..\\ProgramData\\x", false},  // climbs above the root
             row{L"C:\\ProgramData", L"D:\\ProgramData\\x", false},
             row{L"C:\\ProgramData", L"ProgramData\\x", false},          // relative
             row{L"C:\\ProgramData", L"C:ProgramData\\x", false},        // relative to the drive
             row{L"C:\\ProgramData", L"\\\\?\\C:\\ProgramData\\x", true},
             row{L"\\\\server\\share\\a", L"\\\\server\\share\\a\\b", true},
             row{L"\\\\server\\share\\a", L"\\\\?\\UNC\\server\\share\\a\\b", true},
             row{L"\\\\server\\share\\a", L"\\\\server\\other\\a\\b", false},
             row{L"", L"C:\\x", false},
         }) {
        EXPECT_EQ(kiv::is_inside(root, path), inside) << testing::PrintToString(std::wstring(root)) << " "
                                                     << testing::PrintToString(std::wstring(path));
    }
}

TEST(link_guard, normal_absolute_paths) {
    EXPECT_EQ(kiv::normal_absolute_path(L"c:/a//b/./c/../d\\"), L"C:\\a\\b\\d");
    EXPECT_EQ(kiv::normal_absolute_path(L"C:\\"), L"C:\\");
    EXPECT_EQ(kiv::normal_absolute_path(L"C:\\.."), L"");
    EXPECT_EQ(kiv::normal_absolute_path(L"a\\b"), L"");
    EXPECT_EQ(kiv::normal_absolute_path(L"\\\\?\\C:\\x"), L"C:\\x");
}

// The probes as a test sets them: `links` are links, everything in `present`
// and below a link's parent exists, `foreign` has another owner.
std::set<std::wstring> present, links, foreign;

kiv::path_probe test_probe(std::wstring const& path) {
    return {present.count(path) > 0 || links.count(path) > 0, links.count(path) > 0};
}

std::optional<bool> test_owner(std::wstring const& path) {
    if (path.find(L"unknown") != std::wstring::npos) return std::nullopt;
    return foreign.count(path) == 0;
}

struct collected_lines final : kiv::trace_sink {
    std::vector<std::wstring> lines;
    void write_trace(std::wstring_view line) override { lines.emplace_back(line); }
};

class probed : public ::testing::Test {
protected:
    void SetUp() override {
        present = {L"C:\\ProgramData", L"C:\\ProgramData\\Veltrand Works", L"C:\\ProgramData\\Veltrand Works\\Lumenix 8"};
        links.clear();
        foreign.clear();
    }

private:
    kiv::scoped_seam<kiv::link_prober> const link_seam_{kiv::replace_link_prober, &test_probe};
    kiv::scoped_seam<kiv::owner_prober> const owner_seam_{kiv::replace_owner_prober, &test_owner};
};

TEST_F(probed, only_what_exists_below_the_base_is_checked) {
    std::wstring const file = L"C:\\ProgramData\\Veltrand Works\\Lumenix 8\\new\\settings.xml";
    EXPECT_EQ(kiv::guarded_elements(L"C:\\ProgramData", file),
              (std::vector<std::wstring>{L"C:\\ProgramData\\Veltrand Works", L"C:\\ProgramData\\Veltrand Works\\Lumenix 8"}));
    // A path outside its base is checked from its root.
    EXPECT_EQ(kiv::guarded_elements(L"D:\\Elsewhere", file).front(), L"C:\\ProgramData");
    EXPECT_TRUE(kiv::guarded_elements(L"C:\\ProgramData", L"relative\\file").empty());
}

TEST_F(probed, the_first_link_on_the_way_is_found_but_not_the_base_itself) {
    std::wstring const file = L"C:\\ProgramData\\Veltrand Works\\Lumenix 8\\settings.xml";
    EXPECT_EQ(kiv::first_link_on_way(L"C:\\ProgramData", file), L"");
    links = {L"C:\\ProgramData"};  // a base may be redirected by the system
    EXPECT_EQ(kiv::first_link_on_way(L"C:\\ProgramData", file), L"");
    // Below the base every link is refused, whoever owns it: a mount point
    // that a user made of an empty folder keeps the folder's owner, the
    // administrators.
    for (bool const made_by_another_user : {false, true}) {
        links = {L"C:\\ProgramData\\Veltrand Works"};
        foreign.clear();
        if (made_by_another_user) foreign = links;
        EXPECT_EQ(kiv::first_link_on_way(L"C:\\ProgramData", file), L"C:\\ProgramData\\Veltrand Works");
        EXPECT_THROW(kiv::folder_chain(L"C:\\ProgramData", L"C:\\ProgramData\\Veltrand Works\\Lumenix 8"),
                     fs::filesystem_error);
    }
    links = {file};  // the file itself: the chain of its folders holds
    foreign.clear();
    EXPECT_EQ(kiv::first_link_on_way(L"C:\\ProgramData", file), file);
    EXPECT_NO_THROW(kiv::folder_chain(L"C:\\ProgramData", L"C:\\ProgramData\\Veltrand Works\\Lumenix 8"));
}

// A folder of the installing user's own is never opened, wherever it lies
// (redirected documents on a share or another drive included).
TEST_F(probed, users_get_rights_only_on_what_the_administrators_own_outside_the_users_own_folders) {
    using enum folder_scope;
    struct row {
        wchar_t const* path;
        folder_scope scope;
        bool foreign_owner;
        users_grant_decision decision;
        wchar_t const* traced;  // the reason in the trace of a refusal; empty: no line
    };
    for (auto [path, scope, foreign_owner, decision, traced] : {
             row{L"C:\\ProgramData\\Veltrand Works", all_users, false, users_grant_decision::grant, L""},
             row{L"C:\\ProgramData\\Veltrand Works", all_users, true, users_grant_decision::foreign_owner,
                 L"its owner is not the administrators"},
             row{L"C:\\ProgramData\\unknown owner", all_users, false, users_grant_decision::foreign_owner,
                 L"its owner cannot be told"},
             row{L"C:\\Users\\admin\\AppData\\Roaming\\Veltrand Works", per_user, false, users_grant_decision::personal,
                 L""},
             row{L"\\\\server\\profiles\\admin\\Documents\\Lumenix 8", per_user, false, users_grant_decision::personal,
                 L""},
             row{L"D:\\Redirected\\AppData\\Veltrand Works\\a.xml", per_user, false, users_grant_decision::personal,
                 L""},
             row{L"C:\\Users\\Public\\Desktop\\Lumenix 8 Examples", all_users, false, users_grant_decision::grant, L""},
         }) {
        foreign.clear();
        if (foreign_owner) foreign.insert(path);
        collected_lines trace;
        {
            kiv::scoped_seam<kiv::trace_sink*> const sink{kiv::replace_trace_sink, &trace};
            EXPECT_EQ(decide_users_grant(path, scope), decision) << testing::PrintToString(std::wstring(path));
        }
        std::wstring const expected = *traced ? std::wstring(L"WARN \"") + path +
                                                    L"\" is not opened to all users: " + traced
                                              : std::wstring();
        EXPECT_EQ(trace.lines.empty() ? std::wstring() : trace.lines.front().substr(25), expected);
        EXPECT_LE(trace.lines.size(), 1u);
    }
}

#ifndef _WIN32
// Without Windows, symbolic links are the links, and the guard's operations
// run on real folders.
// The tests run as root, so every link here belongs to the administrators'
// stand-in: refused all the same.
class on_disk : public ::testing::Test {
protected:
    static std::wstring path(fs::path const& p) { return kiv::wide_path(p); }
    static fs::path touch(fs::path const& p) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
        return p;
    }
    fs::path root() const { return kiv::native_path(root_.path()); }
    fs::path outside() const { return kiv::native_path(outside_.path()); }

private:
    scratch_folder root_;
    scratch_folder outside_;
};

TEST_F(on_disk, a_linked_folder_on_the_way_refuses_the_deletion_and_the_target_stays) {
    fs::path const base = root() / L"shared";
    fs::path const victim = touch(outside() / L"system" / L"service.exe");
    fs::create_directories(base);
    fs::create_directory_symlink(outside() / L"system", base / L"Veltrand Works");
    EXPECT_EQ(kiv::first_link_on_way(path(base), path(base / L"Veltrand Works" / L"service.exe")),
              path(base / L"Veltrand Works"));
    try {
        kiv::remove_below(path(base), path(base / L"Veltrand Works" / L"service.exe"));
        ADD_FAILURE() << "deleted through a link";
    } catch (fs::filesystem_error const& error) {
        EXPECT_EQ(error.code(), kiv::link_refused_error());
    }
    EXPECT_TRUE(fs::exists(victim));
}

TEST_F(on_disk, deletions_stay_below_their_base_and_take_a_link_as_a_link) {
    fs::path const base = root() / L"shared";
    fs::path const file = touch(base / L"a" / L"file.txt");
    fs::path const victim = touch(outside() / L"victim.txt");
    fs::create_symlink(victim, base / L"a" / L"link.txt");

    EXPECT_TRUE(kiv::remove_below(path(base), path(file)));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(kiv::remove_below(path(base), path(file))) << "nothing there";
    EXPECT_TRUE(kiv::remove_below(path(base), path(base / L"a" / L"link.txt")));
    EXPECT_TRUE(fs::exists(victim)) << "the link went, not its target";
    EXPECT_THROW(kiv::remove_below(path(base), path(base / L".." / L".." / victim.parent_path().filename() / victim.filename())),
                 fs::filesystem_error);
    EXPECT_THROW(kiv::remove_below(path(base), path(victim)), fs::filesystem_error);
    EXPECT_THROW(kiv::remove_below(path(base), L"relative.txt"), fs::filesystem_error);
    EXPECT_TRUE(fs::exists(victim));
}

// Where a folder on the way is missing, the chain stops short: the folder
// is made relative to the innermost one held, and what lies below it is
// never reached by its path, not even when a link appears at its name
// after the chain was taken.
TEST_F(on_disk, a_chain_that_stops_short_never_follows_a_link_that_appears_there) {
    fs::path const base = root() / L"shared";
    fs::create_directories(base / L"Veltrand Works");
    fs::path const missing = base / L"Veltrand Works" / L"Lumenix 8";
    kiv::folder_chain chain(path(base), path(missing));
    EXPECT_FALSE(chain.complete());
    EXPECT_EQ(chain.next_missing(), path(missing));
    EXPECT_EQ(chain.held_folder(path(missing)), -1);

    fs::create_directory_symlink(outside(), missing);  // someone else's link, made meanwhile
    EXPECT_THROW(kiv::file_writer(chain, path(missing / L"settings.xml")), fs::filesystem_error);
    EXPECT_FALSE(kiv::set_read_only_in(chain, L"settings.xml", false));
    try {
        chain.make_next(false);
        ADD_FAILURE() << "a folder made through a link";
    } catch (fs::filesystem_error const& error) {
        EXPECT_EQ(error.code(), kiv::link_refused_error());
    }
    EXPECT_TRUE(fs::is_empty(outside())) << "nothing made or written where the link points";
}

// The folders are made one by one relative to the one above, each held by
// the descriptor it was opened by: a folder on the way renamed away between
// two of them, and a link put at its name, changes nothing.
TEST_F(on_disk, missing_folders_are_made_in_the_held_folder_even_when_its_name_is_taken_meanwhile) {
    fs::path const base = root() / L"Games";
    fs::create_directories(base);
    fs::create_directories(outside() / L"Lumenix 8");
    kiv::folder_chain chain(path(root()), path(base / L"Lumenix 8" / L"Lang"));
    ASSERT_EQ(chain.next_missing(), path(base / L"Lumenix 8"));
    EXPECT_TRUE(chain.make_next(true));
    fs::rename(base, root() / L"moved");
    fs::create_directory_symlink(outside(), base);
    EXPECT_TRUE(chain.make_next(false));
    EXPECT_TRUE(chain.complete());
    {
        kiv::file_writer writer(chain, path(base / L"Lumenix 8" / L"Lang" / L"Lumenix.de.dll"));
        writer.write("Deutsch", 7);
        writer.close();
    }
    EXPECT_TRUE(fs::exists(root() / L"moved" / L"Lumenix 8" / L"Lang" / L"Lumenix.de.dll"));
    EXPECT_TRUE(fs::is_empty(outside() / L"Lumenix 8"));
    // Made with the protected rights, whatever the process's umask.
    EXPECT_EQ(fs::status(root() / L"moved" / L"Lumenix 8").permissions(),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                  fs::perms::others_exec);
}

// Two files written through one chain: the folder renamed away between them,
// and a link to another folder put at its name, still gets the second one.
TEST_F(on_disk, a_held_folder_renamed_between_two_files_gets_the_second_too) {
    fs::path const install = root() / L"Games" / L"Lumenix 8";
    fs::create_directories(install);
    fs::create_directories(outside() / L"Lumenix 8");
    kiv::folder_chain const chain(path(root()), path(install));
    for (auto const* name : {L"Lumenix.exe", L"Uninstall.exe"}) {
        kiv::file_writer writer(chain, path(install / name));
        writer.write("ours", 4);
        writer.close();
        if (fs::exists(root() / L"moved")) continue;
        fs::rename(root() / L"Games", root() / L"moved");
        fs::create_directory_symlink(outside(), root() / L"Games");
    }
    EXPECT_TRUE(fs::exists(root() / L"moved" / L"Lumenix 8" / L"Uninstall.exe"));
    EXPECT_TRUE(fs::is_empty(outside() / L"Lumenix 8"));
    // A chain taken now refuses the link.
    EXPECT_THROW(kiv::folder_chain(path(root()), path(install)), fs::filesystem_error);
}

TEST_F(on_disk, a_tree_goes_without_what_its_links_point_to) {
    fs::path const work = root() / L"work";
    touch(work / L"DSetup.dll");
    touch(work / L"sub" / L"left by the engine.log");
    fs::path const victim = touch(outside() / L"keep" / L"file.txt");
    fs::create_directory_symlink(outside() / L"keep", work / L"sub" / L"linked");
    EXPECT_TRUE(kiv::remove_tree_below(path(root()), path(work)));
    EXPECT_FALSE(fs::exists(work));
    EXPECT_TRUE(fs::exists(victim));
}
#endif

}  // namespace
