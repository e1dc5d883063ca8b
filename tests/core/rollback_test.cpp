// Backups and the rollback of a failed installation, on real folders; the
// program's temporary folder is redirected into a folder of the test.
#include "records/backup.h"
#include "records/uninstall_log.h"
#include "support/log_files.h"
#include "support/records_fixture.h"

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

bool is_folder(std::wstring const& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

}  // namespace

TEST(rollback, a_moved_backup_comes_back_with_its_old_content) {
    records_fixture f;
    auto file = f.folder / L"Lumenix.exe";
    write_bytes(file, "version 8.1a");
    EXPECT_TRUE(f.log.add_file(file, 0, false));
    auto backup = f.log.new_records()[0].backup;
    EXPECT_FALSE(exists(file));  // moved aside
    EXPECT_EQ(read_bytes(backup), "version 8.1a");
    EXPECT_EQ(backup.substr(0, f.temp.path().size()), f.temp.path());
    write_bytes(file, "version 8.2c, half written");
    f.log.rollback();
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

TEST(rollback, a_foreign_file_in_a_created_folder_stops_it_with_the_remove_error) {
    records_fixture f;
    auto existing = f.folder / L"kept.txt";
    write_bytes(existing, "the user's");
    ASSERT_TRUE(f.log.create_folders(f.folder / L"Apps/Lumenix 8"));
    f.log.add_file(existing, 1, false);  // replaces a file outside the new folders
    write_bytes(existing, "ours");
    f.log.complete_last(true, L"");
    f.log.add_file(f.folder / L"Apps/Lumenix 8/Lumenix.exe", 0, false);
    write_bytes(f.folder / L"Apps/Lumenix 8/Lumenix.exe", "ours");
    f.log.complete_last(true, L"");
    write_bytes(f.folder / L"Apps/notes.txt", "someone else's");

    try {
        f.log.rollback();
        FAIL() << "the rollback went through";
    } catch (std::filesystem::filesystem_error const& e) {
        EXPECT_NE(std::string(e.what()).find("remove"), std::string::npos) << e.what();
        EXPECT_EQ(e.path1().filename(), "Apps");
    }
    // Undone: the program, its folder, and the replaced file is back.
    EXPECT_FALSE(exists(f.folder / L"Apps/Lumenix 8"));
    EXPECT_EQ(read_bytes(existing), "the user's");
    EXPECT_EQ(read_bytes(f.folder / L"Apps/notes.txt"), "someone else's");
    // Left: the folder that could not be removed.
    ASSERT_EQ(f.log.new_records().size(), 1u);
    EXPECT_EQ(f.log.new_records()[0].payload, f.folder / L"Apps");

    // Once the folder is free, the rollback finishes without undoing
    // anything twice.
    std::filesystem::remove(f.folder / L"Apps/notes.txt");
    f.log.rollback();
    EXPECT_FALSE(exists(f.folder / L"Apps"));
    EXPECT_EQ(read_bytes(existing), "the user's");
    EXPECT_TRUE(f.log.new_records().empty());
}

TEST(rollback, a_stopped_rollback_keeps_the_backups_it_has_not_reached) {
    records_fixture f;
    auto replaced = f.folder / L"replaced.txt";
    write_bytes(replaced, "old");
    f.log.add_file(replaced, 1, false);
    f.log.complete_last(true, L"");
    auto backup = f.log.new_records().back().backup;
    write_bytes(replaced, "new");
    // Recorded after the file: undone before it.
    ASSERT_TRUE(f.log.create_folders(f.folder / L"Apps"));
    write_bytes(f.folder / L"Apps/foreign.txt", "someone else's");

    EXPECT_THROW(f.log.rollback(), std::filesystem::filesystem_error);
    EXPECT_EQ(read_bytes(backup), "old");
    ASSERT_EQ(f.log.new_records().size(), 2u);
    EXPECT_EQ(f.log.new_records()[0].backup, backup);

    std::filesystem::remove(f.folder / L"Apps/foreign.txt");
    f.log.rollback();
    EXPECT_EQ(read_bytes(replaced), "old");
    EXPECT_TRUE(f.temp_files().empty());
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
    EXPECT_FALSE(f.log.add_file(f.folder / L"busy", 3, true));
    ASSERT_EQ(f.log.new_records().size(), 1u);
    EXPECT_TRUE(f.log.new_records()[0].backup.empty());
    f.log.complete_last(true, L"");
    f.log.rollback();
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
    f.log.rollback();
    EXPECT_EQ(read_bytes(backup), "old link");
    EXPECT_EQ(f.temp_files().size(), 1u);
    EXPECT_FALSE(exists(old_link));
}

TEST(rollback, records_without_files_are_passed_over) {
    records_fixture f;
    f.log.add_uninstall_key(nullptr);
    f.log.add_class_registration();
    f.log.add_directx_update();
    EXPECT_NO_THROW(f.log.rollback());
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
    std::wstring work_folder = L"unchanged", error_text;
    EXPECT_FALSE(kiv::make_working_folder_name(work_folder, error_text));
    EXPECT_EQ(error_text, L"00000014 (temp_directory_path)");
    EXPECT_EQ(work_folder, L"unchanged");
}

TEST(backup_names, the_working_folder_has_a_random_uuid) {
    records_fixture f;
    std::wstring first, second, error_text;
    ASSERT_TRUE(kiv::make_working_folder_name(first, error_text));
    ASSERT_TRUE(kiv::make_working_folder_name(second, error_text));
    EXPECT_NE(first, second);
    auto path = kiv::native_path(first);
    EXPECT_EQ(path.parent_path(), kiv::native_path(f.temp.path()));
    // A version-4 UUID, lower case.
    EXPECT_TRUE(has_form(path.filename().wstring(), L"veltrand_{########-####-4###-?###-############}"))
        << first;
    EXPECT_FALSE(exists(first));  // named, not made
}
