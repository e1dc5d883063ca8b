// The parent of the working folders: the system's temporary folder where it
// is usable, else the program's own folder, made new or, when it exists,
// taken only from the administrators with nobody else allowed to change it.
// Owners and DACLs come from the probe seams (Wine keeps neither on files);
// without Windows, the temporary folder stands for the Windows folder.
#include "undo/backup.h"
#include "support/scratch_folder.h"
#include "guarded_files/folder_rights.h"
#include "guarded_files/link_guard.h"
#include "guarded_files/work_parent.h"
#include "winsys/scoped_seam.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace {

using kiv::parent_probe;

TEST(work_parent, the_system_temp_folder_is_taken_when_it_is_a_folder_and_no_link) {
    struct row {
        parent_probe probe;
        bool usable;
    };
    for (auto const& [probe, usable] : {
             row{{false, false, false, {}, {}}, false},     // missing
             row{{true, true, false, {}, {}}, true},        // the system's folder, whatever its owner
             row{{true, false, false, true, false}, false},  // a file
             row{{true, true, true, true, false}, false},    // a link
         }) {
        EXPECT_EQ(kiv::usable_system_temp(probe), usable)
            << probe.exists << probe.folder << probe.link;
    }
}

TEST(work_parent, an_existing_own_folder_is_taken_only_from_the_administrators_unchangeable_by_others) {
    struct row {
        parent_probe probe;
        bool trusted;
    };
    for (auto const& [probe, trusted] : {
             row{{true, true, false, true, false}, true},
             row{{false, false, false, {}, {}}, false},          // missing: made, not taken
             row{{true, true, false, false, false}, false},      // another owner
             row{{true, true, false, std::nullopt, false}, false},  // owner not known
             row{{true, true, false, true, true}, false},        // someone else may change it
             row{{true, true, false, true, std::nullopt}, false},   // rights not known
             row{{true, true, true, true, false}, false},        // a link
             row{{true, false, false, true, false}, false},      // a file
         }) {
        EXPECT_EQ(kiv::trusted_own_folder(probe), trusted)
            << probe.folder << probe.link << probe.owned_by_administrators.value_or(-1)
            << probe.changeable_by_others.value_or(-1);
    }
}

#ifndef _WIN32
// The flow on the file system, with owners and rights from the probes. The
// Windows folder is the test's own (the temporary folder stands for it).
std::set<std::wstring> foreign_owner, changeable;

std::optional<bool> test_owner(std::wstring const& path) { return foreign_owner.count(path) == 0; }
// A folder in `changeable` grants full control to someone else; for the
// others the file system answers (the mode, without Windows).
std::optional<kiv::object_rights> test_rights(std::wstring const& path) {
    if (changeable.count(path) == 0) return std::nullopt;
    return kiv::object_rights{true, true, {{kiv::ace::allowed, 0, 0x001f01ff, kiv::trustee::other}}};
}

class work_parent_flow : public ::testing::Test {
protected:
    void SetUp() override {
        foreign_owner.clear();
        changeable.clear();
    }

    std::wstring parent() {
        ec = {};
        return kiv::work_parent_folder(kiv::own_work_parent_name, ec);
    }

public:  // for the cases' set-up functions
    scratch_folder windows;
    temp_folder_redirect redirect{windows.path()};
    std::wstring const system_temp = windows / L"SystemTemp";
    std::wstring const own = windows / std::wstring(kiv::own_work_parent_name);
    std::error_code ec;

private:
    kiv::scoped_seam<kiv::owner_prober> const owner_seam_{kiv::replace_owner_prober, &test_owner};
    kiv::scoped_seam<kiv::rights_prober> const rights_seam_{kiv::replace_rights_prober, &test_rights};
};

TEST_F(work_parent_flow, the_system_temp_folder_comes_first) {
    fs::create_directory(kiv::native_path(system_temp));
    EXPECT_EQ(parent(), system_temp);
    EXPECT_FALSE(ec);
    EXPECT_FALSE(exists(own));  // nothing of the program's own is made beside it

    std::wstring work, error_text;
    ASSERT_TRUE(kiv::make_working_folder_name(work, error_text));
    EXPECT_EQ(kiv::native_path(work).parent_path(), kiv::native_path(system_temp));
}

TEST_F(work_parent_flow, without_it_the_own_folder_is_made_and_then_taken_again) {
    EXPECT_EQ(parent(), own);
    EXPECT_FALSE(ec);
    EXPECT_TRUE(fs::is_directory(kiv::native_path(own)));
    // Writable by its owner only (the stand-in for the protected DACL).
    auto const perms = fs::status(kiv::native_path(own)).permissions();
    EXPECT_EQ(perms & (fs::perms::group_write | fs::perms::others_write), fs::perms::none);

    EXPECT_EQ(parent(), own);  // the administrators' own folder, unchanged
    EXPECT_FALSE(ec);
    std::wstring work, error_text;
    ASSERT_TRUE(kiv::make_working_folder_name(work, error_text));
    EXPECT_EQ(kiv::native_path(work).parent_path(), kiv::native_path(own));
    EXPECT_EQ(kiv::native_path(kiv::make_work_path(L"veltrand_uninstall_%%%%")).parent_path(),
              kiv::native_path(own));
}

TEST_F(work_parent_flow, a_system_temp_link_is_passed_over) {
    fs::create_directory(kiv::native_path(windows / L"elsewhere"));
    fs::create_directory_symlink(kiv::native_path(windows / L"elsewhere"), kiv::native_path(system_temp));
    EXPECT_EQ(parent(), own);
}

// An own folder that exists and is not the administrators' alone is never
// taken, nor anything in its place; the run has no working folder then.
TEST_F(work_parent_flow, an_untrusted_own_folder_is_refused_and_left_as_it_is) {
    struct row {
        char const* what;
        void (*make)(work_parent_flow&);
        int error;
    };
    auto const denied = static_cast<int>(std::errc::permission_denied);
    std::vector<row> const rows = {
        {"another owner", [](work_parent_flow& t) {
             fs::create_directory(kiv::native_path(t.own));
             foreign_owner.insert(t.own);
         }, denied},
        {"others may change it", [](work_parent_flow& t) {
             fs::create_directory(kiv::native_path(t.own));
             changeable.insert(t.own);
         }, denied},
        {"world-writable on the disk", [](work_parent_flow& t) {
             fs::create_directory(kiv::native_path(t.own));
             fs::permissions(kiv::native_path(t.own), fs::perms::all);
         }, denied},
        {"a link to a folder", [](work_parent_flow& t) {
             fs::create_directory(kiv::native_path(t.windows / L"theirs"));
             fs::create_directory_symlink(kiv::native_path(t.windows / L"theirs"), kiv::native_path(t.own));
         }, kiv::error_link_refused},
        {"a file", [](work_parent_flow& t) { write_bytes(t.own, "x"); },
         static_cast<int>(std::errc::not_a_directory)},
    };
    for (row const& r : rows) {
        fs::remove_all(kiv::native_path(own));
        foreign_owner.clear();
        changeable.clear();
        r.make(*this);
        auto const before = fs::symlink_status(kiv::native_path(own));

        EXPECT_EQ(parent(), L"") << r.what;
        EXPECT_EQ(ec.value(), r.error) << r.what;
        std::wstring work = L"unchanged", error_text;
        EXPECT_FALSE(kiv::make_working_folder_name(work, error_text)) << r.what;
        EXPECT_EQ(work, L"unchanged") << r.what;
        wchar_t expected[40];
        std::swprintf(expected, 40, L"%08x (temp_directory_path)", static_cast<unsigned>(r.error));
        EXPECT_EQ(error_text, expected) << r.what;
        EXPECT_THROW(kiv::make_work_path(L"veltrand_uninstall_%%%%"), fs::filesystem_error) << r.what;
        // Left as it was: nothing made in it or in its place.
        auto const after = fs::symlink_status(kiv::native_path(own));
        EXPECT_EQ(after.type(), before.type()) << r.what;
        if (after.type() == fs::file_type::directory)
            EXPECT_TRUE(fs::is_empty(kiv::native_path(own))) << r.what;
        EXPECT_TRUE(!exists(windows / L"theirs") || fs::is_empty(kiv::native_path(windows / L"theirs"))) << r.what;
    }
}

TEST_F(work_parent_flow, without_a_windows_folder_there_is_no_parent) {
    write_bytes(windows / L"a file", "");
    temp_folder_redirect nowhere(windows / L"a file");
    EXPECT_EQ(parent(), L"");
    EXPECT_EQ(ec, std::errc::not_a_directory);
}
#endif

}  // namespace
