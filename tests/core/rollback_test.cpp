// Backups and the rollback of a failed installation, on real folders; the
// program's temporary folder is redirected into a folder of the test.
#include "undo/backup.h"
#include "undo/uninstall_log.h"
#include "support/log_files.h"
#include "support/records_fixture.h"
#include "guarded_files/link_guard.h"
#include "guarded_files/work_parent.h"

#include <gtest/gtest.h>

#include <set>

using kiv::record_type;
using kiv::uninstall_log;

namespace {

// Whether `name` has the form of `pattern`, where '#' stands for a lower-case
// hexadecimal digit and '?' for one of 8, 9, a and b.
bool has_form(std::wstring const& name, std::wstring_view pattern) {
    if (name.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const wchar_t c = name[i];
        const bool fits = pattern[i] == L'#'   ? std::wstring_view(L"0123456789abcdef").find(c) != std::wstring_view::npos
                          : pattern[i] == L'?' ? std::wstring_view(L"89ab").find(c) != std::wstring_view::npos
                                               : c == pattern[i];
        if (!fits) return false;
    }
    return true;
}

std::vector<std::wstring> payloads_of(std::vector<kiv::log_record> const& records) {
    std::vector<std::wstring> out;
    for (auto const& r : records) out.push_back(r.payload);
    return out;
}

bool is_folder(std::wstring const& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

}  // namespace

TEST(rollback, a_moved_backup_comes_back_with_its_old_content) {
    records_fixture f;
    auto file = f.folder / L"Lumenix.exe";
    write_bytes(file, "version 8.1a");
    EXPECT_FALSE(f.log.add_file(file, 0, false));
    auto backup = f.log.new_records()[0].backup;
    EXPECT_FALSE(exists(file));  // moved aside
    EXPECT_EQ(read_bytes(backup), "version 8.1a");
    EXPECT_EQ(backup.substr(0, f.temp.path().size()), f.temp.path());
    write_bytes(file, "version 8.2c, half written");
    EXPECT_TRUE(f.log.rollback().empty());
    EXPECT_EQ(read_bytes(file), "version 8.1a");
    EXPECT_TRUE(f.temp_files().empty());
    EXPECT_TRUE(f.log.new_records().empty());
    EXPECT_FALSE(f.log.pending());
}

TEST(rollback, a_copy_backup_is_deleted_after_the_log_is_written) {
    records_fixture f;
    auto data = f.folder / L"settings.cfg";
    write_bytes(data, "user settings");
    f.log.add_file(data, 3, true);
    f.log.complete_last(true, L"");
    EXPECT_EQ(read_bytes(data), "user settings");  // copied, not moved
    auto backup = f.log.new_records()[0].backup;
    EXPECT_EQ(read_bytes(backup), "user settings");
    ASSERT_TRUE(f.log.write(f.folder / L"Uninstall.ulog", L"", L""));
    EXPECT_TRUE(f.temp_files().empty());
    EXPECT_EQ(read_bytes(data), "user settings");
}

TEST(rollback, created_folders_go_children_first) {
    records_fixture f;
    ASSERT_TRUE(f.log.create_folders(f.folder / L"Apps/Lumenix 8/Data"));
    f.log.add_file(f.folder / L"Apps/Lumenix 8/Data/x.bin", 1, false);
    write_bytes(f.folder / L"Apps/Lumenix 8/Data/x.bin", "new");
    f.log.complete_last(true, L"");
    f.log.add_file(f.folder / L"Apps/Lumenix 8/Lumenix.exe", 0, false);
    write_bytes(f.folder / L"Apps/Lumenix 8/Lumenix.exe", "new");
    f.log.rollback();
    EXPECT_FALSE(exists(f.folder / L"Apps"));
    EXPECT_TRUE(is_folder(f.folder.path()));
}

// A record that cannot be undone does not stop the rollback: every other
// one is undone, and each failure names what stays and where its original is.
TEST(rollback, goes_past_what_it_cannot_undo_and_names_it) {
    records_fixture f;
    auto replaced = f.folder / L"replaced.txt";
    write_bytes(replaced, "the user's");
    ASSERT_FALSE(f.log.add_file(replaced, 1, false));
    f.log.complete_last(true, L"");
    auto const backup = f.log.new_records().back().backup;
    write_bytes(replaced, "ours");
    // A file of the run that cannot be removed: a folder in its place that
    // someone else filled stands for a file in use.
    auto blocked = f.folder / L"blocked.dat";
    ASSERT_FALSE(f.log.add_file(blocked, 1, false));
    std::filesystem::create_directories(kiv::native_path(blocked + L"/inner"));
    f.log.complete_last(true, L"");
    ASSERT_TRUE(f.log.create_folders(f.folder / L"Apps/Lumenix 8"));
    f.log.add_file(f.folder / L"Apps/Lumenix 8/Lumenix.exe", 0, false);
    write_bytes(f.folder / L"Apps/Lumenix 8/Lumenix.exe", "ours");
    f.log.complete_last(true, L"");
    write_bytes(f.folder / L"Apps/notes.txt", "someone else's");

    auto const failures = f.log.rollback();
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].name, f.folder / L"Apps");
    EXPECT_TRUE(failures[0].error);
    EXPECT_TRUE(failures[0].backup.empty());
    EXPECT_EQ(failures[1].name, blocked);
    EXPECT_TRUE(failures[1].error);
    // Undone past them: the program, its folder, and the replaced file.
    EXPECT_FALSE(exists(f.folder / L"Apps/Lumenix 8"));
    EXPECT_EQ(read_bytes(replaced), "the user's");
    EXPECT_FALSE(exists(backup));
    EXPECT_EQ(read_bytes(f.folder / L"Apps/notes.txt"), "someone else's");
    EXPECT_TRUE(f.log.new_records().empty());
    EXPECT_TRUE(f.log.sums().empty());
}

// A replaced file that cannot be removed keeps its original in the backup,
// which the failure names and the rollback leaves.
TEST(rollback, an_original_that_cannot_be_put_back_stays_in_the_named_backup) {
    records_fixture f;
    auto replaced = f.folder / L"replaced";
    write_bytes(replaced, "the user's");
    ASSERT_FALSE(f.log.add_file(replaced, 1, false));
    f.log.complete_last(true, L"");
    std::filesystem::create_directories(kiv::native_path(replaced + L"/inner"));
    auto const failures = f.log.rollback();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].name, replaced);
    ASSERT_FALSE(failures[0].backup.empty());
    EXPECT_EQ(read_bytes(failures[0].backup), "the user's");
}

TEST(rollback, a_file_that_could_not_be_set_aside_is_left_alone) {
    records_fixture f;
    auto data = f.folder / L"settings.cfg";
    write_bytes(data, "user settings");
    {
        // No temporary folder to copy into.
        temp_folder_redirect nowhere(f.folder / L"no such folder");
        EXPECT_THROW(f.log.add_file(data, 3, true), std::filesystem::filesystem_error);
        EXPECT_TRUE(f.log.new_records().empty());  // nothing recorded for a change never made
    }
    // A copy that fails: the source is a folder.
    std::filesystem::create_directory(f.folder / L"busy");
    EXPECT_TRUE(f.log.add_file(f.folder / L"busy", 3, true)) << "an error to report";
    ASSERT_EQ(f.log.new_records().size(), 1u);
    EXPECT_TRUE(f.log.new_records()[0].backup.empty());
    f.log.complete_last(true, L"");
    EXPECT_TRUE(f.log.rollback().empty());
    EXPECT_TRUE(is_folder(f.folder / L"busy"));
    EXPECT_EQ(read_bytes(data), "user settings");
}

TEST(rollback, an_old_shortcut_without_a_new_path_stays_in_the_temporary_folder) {
    records_fixture f;
    auto old_link = f.folder / L"Lumenix 8.1a.lnk";
    write_bytes(old_link, "old link");
    auto old_log = f.folder / L"old.ulog";
    write_bytes(old_log, crlf_lines(log_header("Lumenix 8.1a", "D:\\Apps", "D:\\Menu") +
                                    std::vector<std::string>{"0000:04ff:1 -- " + ascii(old_link)}));
    f.log.read(old_log);
    f.log.add_shortcut(true, f.folder.path());
    f.log.complete_last(false, L"");  // the shortcut was not made
    auto backup = f.log.new_records()[0].backup;
    auto const failures = f.log.rollback();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].backup, backup) << "named";
    EXPECT_EQ(read_bytes(backup), "old link");
    EXPECT_EQ(f.temp_files().size(), 1u);
    EXPECT_FALSE(exists(old_link));
}

TEST(rollback, records_without_files_are_passed_over) {
    records_fixture f;
    f.log.add_uninstall_key(nullptr);
    f.log.add_class_registration();
    f.log.add_directx_update();
    EXPECT_TRUE(f.log.rollback().empty());
    EXPECT_TRUE(f.log.new_records().empty());
}

TEST(backup_names, names_follow_the_pattern_in_the_temporary_folder) {
    records_fixture f;
    std::set<std::wstring> names;
    for (int i = 0; i < 50; ++i) {
        auto name = kiv::make_backup(L"", false);
        auto path = kiv::native_path(name);
        EXPECT_EQ(path.parent_path(), kiv::native_path(f.temp.path()));
        EXPECT_TRUE(has_form(path.filename().wstring(), L"kiv-#####.tmp")) << name;
        EXPECT_FALSE(exists(name));  // only a name
        names.insert(name);
    }
    EXPECT_GT(names.size(), 40u);
}

TEST(backup_names, a_name_is_drawn_again_while_it_exists) {
    records_fixture f;
    // Fifteen of the sixteen one-digit names are taken.
    const std::wstring digits = L"0123456789abcdef";
    for (wchar_t c : digits)
        if (c != L'b') write_bytes(f.temp / std::wstring(1, c), "");
    for (int i = 0; i < 20; ++i) EXPECT_EQ(kiv::make_temp_path(L"%"), f.temp / L"b");
    // Without a placeholder there is nothing to draw: the one name, taken or not.
    EXPECT_EQ(kiv::make_temp_path(L"0"), f.temp / L"0");
}

TEST(backup_names, no_temporary_folder_is_the_temp_directory_path_error) {
    records_fixture f;
    auto file = f.folder / L"a file";
    write_bytes(file, "");
    temp_folder_redirect not_a_folder(file);
    try {
        kiv::make_temp_path(L"kiv-%%%%%.tmp");
        FAIL() << "a name without a temporary folder";
    } catch (std::filesystem::filesystem_error const& e) {
        EXPECT_NE(std::string(e.what()).find("temp_directory_path"), std::string::npos) << e.what();
    }
#ifndef _WIN32
    // Without Windows the temporary folder stands for the Windows folder,
    // which holds the parent of the working folders.
    std::wstring work_folder = L"unchanged", error_text;
    EXPECT_FALSE(kiv::make_working_folder_name(work_folder, error_text));
    EXPECT_EQ(error_text, L"00000014 (temp_directory_path)");
    EXPECT_EQ(work_folder, L"unchanged");
#endif
}

TEST(backup_names, the_working_folder_has_a_random_uuid) {
    records_fixture f;
    std::wstring first, second, error_text;
    ASSERT_TRUE(kiv::make_working_folder_name(first, error_text));
    ASSERT_TRUE(kiv::make_working_folder_name(second, error_text));
    EXPECT_NE(first, second);
    auto path = kiv::native_path(first);
    std::error_code ec;
    EXPECT_EQ(path.parent_path(), kiv::native_path(kiv::work_parent_folder(kiv::own_work_parent_name, ec)));
    EXPECT_FALSE(ec);
    // A version-4 UUID, lower case.
    EXPECT_TRUE(has_form(path.filename().wstring(), L"veltrand_{########-####-4###-?###-############}"))
        << first;
    EXPECT_FALSE(exists(first));  // named, not made
}

// A shared data folder that someone else can change: the file is set aside
// and put back from the base down, never through a link that appears on the
// way, at the file itself, or as a second name of a file elsewhere.
TEST(rollback, backups_and_their_return_never_follow_a_link) {
    namespace fs = std::filesystem;
    enum class attack { folder_link_before_backup, folder_swapped_before_rollback, link_at_the_file, second_name };
    {
        records_fixture probe;
        std::error_code ec;
        fs::create_directory_symlink(kiv::native_path(probe.temp.path()), kiv::native_path(probe.folder / L"link"), ec);
        if (ec) GTEST_SKIP() << "this system makes no symbolic links: " << ec.message();
    }
    for (attack const how : {attack::folder_link_before_backup, attack::folder_swapped_before_rollback,
                             attack::link_at_the_file, attack::second_name}) {
        SCOPED_TRACE(static_cast<int>(how));
        records_fixture f;
        std::wstring const base = f.folder / L"shared";
        std::wstring const maker = base + L"/Veltrand Works";
        std::wstring const data = maker + L"/settings.cfg";
        std::wstring const elsewhere = f.folder / L"system";
        std::wstring const victim = elsewhere + L"/settings.cfg";
        fs::create_directories(kiv::native_path(maker));
        fs::create_directories(kiv::native_path(elsewhere));
        write_bytes(victim, "someone else's file");
        write_bytes(data, "user settings");
        switch (how) {
        case attack::folder_link_before_backup:
            fs::remove_all(kiv::native_path(maker));
            fs::create_directory_symlink(kiv::native_path(elsewhere), kiv::native_path(maker));
            break;
        case attack::link_at_the_file:
            fs::remove(kiv::native_path(data));
            fs::create_symlink(kiv::native_path(victim), kiv::native_path(data));
            break;
        case attack::second_name:
            fs::remove(kiv::native_path(data));
            fs::create_hard_link(kiv::native_path(victim), kiv::native_path(data));
            break;
        case attack::folder_swapped_before_rollback: break;
        }

        std::error_code const error = f.log.add_file(data, 3, false, base);
        f.log.complete_last(true, L"");
        if (how == attack::folder_swapped_before_rollback) {
            ASSERT_FALSE(error);
            write_bytes(data, "new settings");
            // The folder goes away and a link to another folder takes its name.
            fs::rename(kiv::native_path(maker), kiv::native_path(base + L"/moved"));
            fs::create_directory_symlink(kiv::native_path(elsewhere), kiv::native_path(maker));
            auto const failures = f.log.rollback();
            ASSERT_FALSE(failures.empty());
            EXPECT_EQ(failures[0].error, kiv::link_refused_error());
            EXPECT_EQ(failures[0].name, data);
            EXPECT_EQ(read_bytes(failures[0].backup), "user settings") << "the original kept where it is named";
        } else {
            EXPECT_EQ(error, kiv::link_refused_error());
            ASSERT_EQ(f.log.new_records().size(), 1u);
            EXPECT_TRUE(f.log.new_records()[0].backup.empty());
            EXPECT_TRUE(f.log.rollback().empty()) << "what could not be set aside is left alone";
            EXPECT_TRUE(f.temp_files().empty());
        }
        EXPECT_EQ(read_bytes(victim), "someone else's file");
        EXPECT_EQ(std::distance(fs::directory_iterator(kiv::native_path(elsewhere)), fs::directory_iterator()), 1)
            << "nothing else in the other folder";
    }
}

// Before the first installation anyone may make the maker's folder in the
// shared data folder, as a link to a folder of their choice: the folders
// below it are never made through it, nothing is recorded as made, and the
// file is left alone.
TEST(rollback, no_folder_is_made_through_a_link_where_a_shared_folder_is_expected) {
    namespace fs = std::filesystem;
    records_fixture f;
    std::wstring const base = f.folder / L"ProgramData";
    std::wstring const elsewhere = f.folder / L"elsewhere";
    fs::create_directories(kiv::native_path(base));
    fs::create_directories(kiv::native_path(elsewhere));
    std::error_code made;
    fs::create_directory_symlink(kiv::native_path(elsewhere), kiv::native_path(base + L"/Veltrand Works"), made);
    if (made) GTEST_SKIP() << "this system makes no symbolic links: " << made.message();

    std::wstring const settings = base + L"/Veltrand Works/Lumenix 8/settings.xml";
    EXPECT_EQ(f.log.add_file(settings, 3, true, base), kiv::link_refused_error());
    EXPECT_FALSE(f.log.create_folders(base + L"/Veltrand Works/Lumenix 8", base));
    EXPECT_TRUE(fs::is_empty(kiv::native_path(elsewhere))) << "nothing made where the link points";
    ASSERT_EQ(f.log.new_records().size(), 1u) << "no folder recorded as made";
    EXPECT_TRUE(f.log.new_records()[0].unsaved_original);
    EXPECT_TRUE(f.log.rollback().empty());
    EXPECT_TRUE(fs::is_empty(kiv::native_path(elsewhere)));
}

// A protected folder (the installation folder and the folders made above
// it) that someone else made between the look and the making is never
// taken for one of the run's, and never recorded as made.
TEST(rollback, a_protected_folder_made_by_someone_else_meanwhile_is_refused) {
    namespace fs = std::filesystem;
    records_fixture f;
    std::wstring const install = f.folder / L"Games/Lumenix 8";
    kiv::folder_chain folders(L"", install);
    ASSERT_FALSE(folders.complete());
    fs::create_directory(kiv::native_path(f.folder / L"Games"));  // someone else's, made meanwhile
    EXPECT_EQ(f.log.create_folders(folders, true), std::errc::file_exists);
    EXPECT_TRUE(f.log.new_records().empty());
    EXPECT_FALSE(exists(install));

    kiv::folder_chain again(L"", install);
    EXPECT_FALSE(f.log.create_folders(again, true));
    EXPECT_TRUE(again.complete());
    EXPECT_EQ(payloads_of(f.log.new_records()), std::vector<std::wstring>{install});
    EXPECT_EQ(f.log.new_records()[0].base, L"");
}
