// The installation records against the Win32 file system: attributes of the
// written log, files that Windows will not delete, names that differ only in
// case, the temporary folder, and the ANSI conversion facet.
#include "undo/backup.h"
#include "records/same_path.h"
#include "undo/uninstall_log.h"
#include "support/records_fixture.h"
#include "support/work_parent_places.h"
#include "text/narrow.h"
#include "text/w2a_codecvt.h"
#include "winsys/file_system.h"
#include "guarded_files/link_guard.h"
#include "guarded_files/protected_folder.h"
#include "winsys/wine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <windows.h>

using kiv::uninstall_log;

namespace {

DWORD attributes(std::wstring const& path) { return GetFileAttributesW(path.c_str()); }

// Read-only, archive and not-content-indexed; Wine keeps no not-content-indexed bit.
DWORD log_attributes() { return kiv::running_on_wine() ? 0x21 : 0x2021; }

// A file handle opened for the test, closed at its end.
struct open_file {
    HANDLE h;
    open_file(std::wstring const& path, DWORD share)
        : h(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~open_file() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

}  // namespace

TEST(records_win, the_log_is_read_only_archive_and_not_indexed) {
    records_fixture f;
    auto path = f.folder / L"Uninstall.ulog";
    ASSERT_TRUE(f.log.write(path, L"C:\\Apps\\Lumenix 8", L"C:\\Menu"));
    EXPECT_EQ(attributes(path), log_attributes());
    // An earlier log is read-only: writing over it clears that first.
    f.log.add_directx_update();
    ASSERT_TRUE(f.log.write(path, L"C:\\Apps\\Lumenix 8", L"C:\\Menu"));
    EXPECT_EQ(attributes(path), log_attributes());
    uninstall_log again;
    again.read(path);
    EXPECT_EQ(again.old_records().size(), 1u);
}

// Files that cannot be removed: read-only, or in use without delete
// sharing. The rollback goes on past them, names each with its error, and
// leaves the original in the backup it names.
TEST(records_win, a_rollback_goes_past_files_it_cannot_remove_and_names_their_backups) {
    records_fixture f;
    auto read_only = f.folder / L"Lumenix.exe";
    write_bytes(read_only, "8.1a");
    f.log.add_file(read_only, 1, false);
    write_bytes(read_only, "8.2c");
    ASSERT_TRUE(SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_READONLY));
    f.log.complete_last(true, L"");
    auto busy_file = f.folder / L"Lang.dll";
    write_bytes(busy_file, "old module");
    f.log.add_file(busy_file, 0, false);
    write_bytes(busy_file, "new module");
    f.log.complete_last(true, L"");
    auto fine = f.folder / L"settings.xml";
    write_bytes(fine, "the user's");
    f.log.add_file(fine, 1, false);
    write_bytes(fine, "ours");
    f.log.complete_last(true, L"");
    std::vector<uninstall_log::undo_failure> failures;
    {
        open_file busy(busy_file, FILE_SHARE_READ | FILE_SHARE_WRITE);  // no sharing of deletion
        ASSERT_NE(busy.h, INVALID_HANDLE_VALUE);
        failures = f.log.rollback();
    }
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].name, busy_file);
    EXPECT_EQ(failures[0].error.value(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(read_bytes(failures[0].backup), "old module");
    EXPECT_EQ(failures[1].name, read_only);
    EXPECT_EQ(failures[1].error.value(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(read_bytes(failures[1].backup), "8.1a");
    EXPECT_EQ(read_bytes(fine), "the user's") << "undone past the failures";
    EXPECT_TRUE(f.log.new_records().empty());
    SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The run's own programs, made read-only once written: a failed run's
// rollback clears that attribute again and puts the earlier file back.
TEST(records_win, a_rollback_clears_the_read_only_attribute_it_set) {
    records_fixture f;
    auto program = f.folder / L"Lumenix.exe";
    write_bytes(program, "8.1a");
    f.log.add_file(program, 1, false);
    write_bytes(program, "8.2c");
    f.log.complete_last(true, L"");
    ASSERT_TRUE(f.log.note_read_only(program));
    ASSERT_TRUE(SetFileAttributesW(program.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(f.log.rollback().empty());
    EXPECT_EQ(read_bytes(program), "8.1a");
}

TEST(records_win, names_that_differ_in_case_are_one_file) {
    records_fixture f;
    CreateDirectoryW((f.folder / L"Apps").c_str(), nullptr);
    write_bytes(f.folder / L"Apps\\Data.BIN", "x");
    EXPECT_TRUE(kiv::same_path(f.folder / L"APPS\\data.bin", f.folder / L"apps/DATA.bin"));
    EXPECT_FALSE(kiv::equal_as_paths(f.folder / L"APPS\\data.bin", f.folder / L"apps/DATA.bin"));
    // Accented letters compare ignoring case in the user's language.
    EXPECT_TRUE(kiv::equal_ignoring_case(L"\u00C9t\u00C9", L"\u00E9t\u00E9"));
    EXPECT_FALSE(kiv::equal_ignoring_case(L"\u00C9t\u00C9", L"et\u00E9"));
    EXPECT_TRUE(kiv::same_path(std::wstring(L"C:\\No Such\\\u00C9T\u00C9.txt"), std::wstring(L"c:\\no such\\.\\\u00E9t\u00E9.TXT")));
}

TEST(records_win, a_folder_and_a_file_have_identities) {
    records_fixture f;
    auto a = kiv::query_file_identity(f.folder.path());
    auto b = kiv::query_file_identity(f.folder.path() + L"\\.");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    write_bytes(f.folder / L"one", "");
    write_bytes(f.folder / L"two", "");
    EXPECT_NE(*kiv::query_file_identity(f.folder / L"one"), *kiv::query_file_identity(f.folder / L"two"));
    EXPECT_FALSE(kiv::query_file_identity(f.folder / L"three"));
    EXPECT_EQ(kiv::full_path_name(L"C:\\a\\..\\b\\.\\c"), L"C:\\b\\c");
}

TEST(records_win, the_temporary_folder_follows_tmp) {
    records_fixture f;
    std::error_code ec;
    auto folder = kiv::temp_folder(ec);
    EXPECT_FALSE(ec);
    EXPECT_TRUE(kiv::same_path(folder, f.temp.path()));
    auto backup = kiv::make_backup(L"", false);
    EXPECT_EQ(backup.rfind(L'\\'), folder.find_last_not_of(L'\\') + 1);  // joined with one backslash
    {
        temp_folder_redirect missing(f.folder / L"missing");
        kiv::temp_folder(ec);
        EXPECT_EQ(ec, std::errc::not_a_directory);
    }
}

// The working folder, and the backups in it, lie below a parent that only
// administrators may change: the system's temporary folder (the test prefix
// has one, as current Windows does), else the program's own folder in the
// Windows folder, made by the run. The user's temporary folder is never
// its parent.
TEST(records_win, the_working_folder_and_its_backups_lie_below_the_chosen_parent) {
    records_fixture f;
    auto const run = [&](std::wstring const& parent) {
        std::wstring work, error_text;
        ASSERT_TRUE(kiv::make_working_folder_name(work, error_text)) << kiv::to_narrow(error_text);
        EXPECT_EQ(std::filesystem::path(work).parent_path(), std::filesystem::path(parent));
        kiv::held_protected_folder held(work);
        f.log.keep_backups_in(held.path());
        write_bytes(f.folder / L"a.txt", "old");
        f.log.add_file(f.folder / L"a.txt", 1, false);
        write_bytes(f.folder / L"a.txt", "new");
        f.log.complete_last(true, L"");
        std::wstring const backup = f.log.new_records().back().backup;
        EXPECT_EQ(std::filesystem::path(backup).parent_path(), std::filesystem::path(work));
        EXPECT_EQ(read_bytes(backup), "old");
        EXPECT_TRUE(f.log.rollback().empty());
        EXPECT_EQ(read_bytes(f.folder / L"a.txt"), "old");
        EXPECT_EQ(f.temp_files(), std::set<std::wstring>{});
        f.log.keep_backups_in({});
        held.release();
        EXPECT_TRUE(kiv::remove_tree_below(parent, work));
    };
    run(system_temp_folder());
    EXPECT_EQ(kiv::make_work_path(L"veltrand_uninstall_%%%%").rfind(system_temp_folder() + L"\\", 0), 0u);
    EXPECT_FALSE(exists(own_work_parent())) << "nothing of the program's own beside the system's";
    system_temp_set_aside const system_temp;
    ASSERT_TRUE(system_temp.set_aside());
    run(own_work_parent());
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(own_work_parent())));
}

// Without the system's folder and with something else where the program's
// own would be, there is no working folder: the run does not fall back to
// the user's temporary folder.
TEST(records_win, without_a_parent_there_is_no_working_folder) {
    records_fixture f;
    system_temp_set_aside const system_temp;
    own_work_parent_blocked const own;
    ASSERT_TRUE(system_temp.set_aside() && own.blocked());
    std::wstring work = L"unchanged", error_text;
    EXPECT_FALSE(kiv::make_working_folder_name(work, error_text));
    EXPECT_EQ(work, L"unchanged");
    EXPECT_EQ(error_text, L"00000014 (temp_directory_path)");
    EXPECT_THROW(kiv::make_work_path(L"veltrand_uninstall_%%%%"), std::filesystem::filesystem_error);
    EXPECT_EQ(read_bytes(own_work_parent()), "");  // left as it was
    EXPECT_EQ(f.temp_files(), std::set<std::wstring>{});
}

TEST(w2a_codecvt, converts_in_the_thread_code_page) {
    const std::locale loc(std::locale::classic(), new kiv::details::w2a_codecvt);
    auto const& facet = std::use_facet<std::codecvt<wchar_t, char, std::mbstate_t>>(loc);
    CPINFO info;
    ASSERT_TRUE(GetCPInfo(CP_THREAD_ACP, &info));
    EXPECT_EQ(facet.max_length(), static_cast<int>(info.MaxCharSize));
    EXPECT_EQ(facet.encoding(), 0);
    EXPECT_FALSE(facet.always_noconv());

    EXPECT_EQ(kiv::to_narrow(L""), "");
    EXPECT_EQ(kiv::to_narrow(L"de-DE"), "de-DE");
    const std::string narrow = kiv::to_narrow(L"caf\u00E9");
    ASSERT_FALSE(narrow.empty());

    // Back again through do_in; the whole input always counts as consumed.
    std::mbstate_t state{};
    wchar_t wide[16];
    const char* from_next;
    wchar_t* to_next;
    auto r = facet.in(state, narrow.data(), narrow.data() + narrow.size(), from_next, wide, wide + 16, to_next);
    EXPECT_EQ(r, std::codecvt_base::ok);
    EXPECT_EQ(from_next, narrow.data() + narrow.size());
    EXPECT_EQ(std::wstring(wide, to_next), L"caf\u00E9");
    // An output buffer that is too small is an error.
    r = facet.in(state, narrow.data(), narrow.data() + narrow.size(), from_next, wide, wide + 2, to_next);
    EXPECT_EQ(r, std::codecvt_base::error);
    // length counts wide characters, up to the limit.
    EXPECT_EQ(facet.length(state, narrow.data(), narrow.data() + narrow.size(), 100), 4);
    EXPECT_EQ(facet.length(state, narrow.data(), narrow.data() + narrow.size(), 2), 2);
    char* out_next;
    EXPECT_EQ(facet.unshift(state, nullptr, nullptr, out_next), std::codecvt_base::ok);
}
