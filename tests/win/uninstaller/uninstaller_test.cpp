// Uninstall.exe against an installation made by hand: files, folders,
// shortcuts, the uninstall log written by the installer's own writer, the
// Uninstall key, the registered program path and the class key of the
// product's registration. The uninstaller runs as a child process whose
// message boxes are answered as a user would.
#include "product/application_id.h"
#include "product/languages.h"
#include "product/product.h"
#include "product/product_path.h"
#include "product/shared_objects.h"
#include "product/text_ids.h"
#include "product/texts.h"
#include "product/uninstall_entry_values.h"
#include "undo/uninstall_log.h"
#include "support/answered_run.h"
#include "support/run_log.h"
#include "support/log_files.h"
#include "support/process_windows.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"
#include "support/work_parent_places.h"
#include "text/crc32.h"
#include "uninstaller/installation_folder.h"
#include "winsys/file_system.h"
#include "winsys/kernel_handle.h"
#include "guarded_files/folder_rights.h"
#include "guarded_files/link_guard.h"
#include "guarded_files/object_handle.h"
#include "winsys/named_objects.h"
#include "winsys/registry.h"
#include "winsys/scoped_seam.h"
#include "winsys/utf8_text.h"
#include "winsys/wine.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <cwchar>
#include <functional>
#include <vector>

using namespace std::string_literals;

namespace {

using kiv::registry_root;

constexpr ULONGLONG cleanup_time_limit_ms = 90000;
constexpr wchar_t class_key[] = L"Lumenix.Document.8";
constexpr wchar_t unrelated_class_key[] = L"Lumenix.Unrelated";
constexpr wchar_t unrelated_program_key[] = L"Unrelated Program";

HMODULE uninstaller_module() {
    static HMODULE const module = LoadLibraryExW(built_program_path(L"Uninstall.exe").c_str(), nullptr,
                                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    return module;
}

// A text of the uninstaller in the installer language `index`.
std::wstring text_in(unsigned id, int index) { return load_text(id, index, uninstaller_module()); }

bool wait_until_gone(std::wstring const& path) {
    for (ULONGLONG until = GetTickCount64() + cleanup_time_limit_ms; GetTickCount64() < until; Sleep(250))
        if (!exists(path)) return true;
    return false;
}

// Waits until no process of the product runs any more (the uninstaller's
// copy ends by itself once it has done its work).
bool wait_for_no_product_process() {
    kiv::instance_counter probe(instance_semaphore_name(L"" LUMENIX_APPLICATION_ID));
    for (ULONGLONG until = GetTickCount64() + cleanup_time_limit_ms; GetTickCount64() < until; Sleep(250))
        if (probe.count() == 1) return true;
    return false;
}

// The names that Windows deletes at the next restart (MoveFileExW with
// MOVEFILE_DELAY_UNTIL_REBOOT), in pairs of source and empty target.
std::vector<std::wstring> removals_at_restart() {
    wchar_t const key[] = L"System\\CurrentControlSet\\Control\\Session Manager";
    DWORD size = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, L"PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, nullptr, nullptr,
                     &size) != ERROR_SUCCESS)
        return {};
    std::wstring units(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, L"PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, nullptr,
                     units.data(), &size) != ERROR_SUCCESS)
        return {};
    units.resize(size / sizeof(wchar_t));
    // Empty targets (deletions) are empty strings: every string up to the
    // end of the data counts.
    std::vector<std::wstring> names;
    for (std::size_t at = 0; at < units.size();) {
        std::size_t const end = std::min(units.find(L'\0', at), units.size());
        names.push_back(units.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

bool key_exists(registry_root root, std::wstring const& path) {
    return static_cast<bool>(kiv::open_key(root, path));
}

std::wstring uninstall_key() { return std::wstring(uninstall_key_path) + L"\\" + uninstall_entry_key_name(); }

void delete_key(registry_root root, std::wstring const& parent, std::wstring const& name) {
    if (auto const key = kiv::open_key(root, parent)) kiv::delete_tree(key, name);
}

std::wstring shell_folder(int csidl) {
    wchar_t folder[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder);
    return folder;
}

// An installation as the installer leaves it: the installation folder in a
// scratch folder, the data, shortcuts and samples in the machine's folders
// where the installer puts them (the uninstaller acts nowhere else).
struct installed_product : ::testing::Test {
    scratch_folder root;
    std::wstring install = root / L"Veltrand Works\\Lumenix 8";
    std::wstring uninstaller = install + L"\\Uninstall.exe";
    std::wstring log_path = install + L"\\Uninstall.ulog";
    std::wstring main_program = install + L"\\Lumenix.exe";
    std::wstring language_module = install + L"\\Lang\\Lumenix.de.dll";
    std::wstring maker_data = shell_folder(CSIDL_COMMON_APPDATA) + L"\\Veltrand Works";
    std::wstring data = maker_data + L"\\Lumenix 8";
    std::wstring settings = data + L"\\settings.xml";
    std::wstring user_settings = data + L"\\user.xml";
    std::wstring unrelated_file = maker_data + L"\\other program.txt";
    std::wstring menu = shell_folder(CSIDL_COMMON_PROGRAMS) + L"\\Lumenix 8";
    std::wstring menu_link = menu + L"\\Lumenix 8.2c.lnk";
    std::wstring desktop = shell_folder(CSIDL_COMMON_DESKTOPDIRECTORY);
    std::wstring desktop_link = desktop + L"\\Lumenix 8.2c.lnk";

    void SetUp() override {
        ASSERT_FALSE(exists(maker_data)) << "left by an earlier test";
        std::filesystem::create_directories(kiv::native_path(desktop));
        kiv::uninstall_log log;
        add_file(log, main_program, 1);
        add_file(log, language_module, 0);
        // Recorded first: the record sets aside a file already there.
        log.add_file(uninstaller, 2, false);
        ASSERT_TRUE(CopyFileW(built_program_path(L"Uninstall.exe").c_str(), uninstaller.c_str(), FALSE));
        log.complete_last(true, L"");
        add_file(log, settings, 3);
        add_file(log, user_settings, 3);
        log.add_shortcut(false, menu);
        write_bytes(menu_link, "link");
        log.complete_last(true, menu_link);
        log.add_shortcut(true, desktop);
        write_bytes(desktop_link, "link");
        log.complete_last(true, desktop_link);
        log.add_directx_update();
        log.complete_last(true, L"");
        log.add_uninstall_key(nullptr);
        auto const key = kiv::create_key(registry_root::local_machine, uninstall_key());
        kiv::write_string(key, L"UninstallString", uninstaller);
        kiv::write_dword(key, L"KivLanguage", english_index);
        log.complete_last(true, L"");
        kiv::record_product_path(main_program);
        log.add_class_registration();
        kiv::write_string(kiv::create_key(registry_root::local_machine, std::wstring(L"Software\\Classes\\") + class_key),
                          L"", L"Lumenix document");
        log.complete_last(true, L"");
        add_more(log);
        ASSERT_TRUE(log.write(log_path, install, menu));

        // What is not the product's.
        write_bytes(unrelated_file, "not the product's");
        kiv::create_key(registry_root::local_machine, std::wstring(uninstall_key_path) + L"\\" + unrelated_program_key);
        kiv::create_key(registry_root::local_machine, std::wstring(L"Software\\Classes\\") + unrelated_class_key);
    }

    void TearDown() override {
        delete_key(registry_root::local_machine, uninstall_key_path, uninstall_entry_key_name());
        delete_key(registry_root::local_machine, uninstall_key_path, unrelated_program_key);
        delete_key(registry_root::local_machine, L"Software\\Classes", class_key);
        delete_key(registry_root::local_machine, L"Software\\Classes", unrelated_class_key);
        kiv::forget_product_path();
        // What a failed test left: the uninstaller may still be waiting.
        SetFileAttributesW(log_path.c_str(), FILE_ATTRIBUTE_NORMAL);
        std::error_code ec;
        for (auto const& path : {maker_data, menu, desktop_link}) std::filesystem::remove_all(kiv::native_path(path), ec);
    }

    // More records of a test's own, before the log is written.
    virtual void add_more(kiv::uninstall_log&) {}

    void add_file(kiv::uninstall_log& log, std::wstring const& path, std::uint8_t kind) {
        log.add_file(path, kind, false);
        std::string const content = "content of " + std::to_string(kind);
        write_bytes(path, content);
        log.complete_last(true, L"");
        log.note_written(path, crc32_of(content.data(), content.size()));
    }

    void set_language(int index) {
        kiv::write_dword(kiv::open_key(registry_root::local_machine, uninstall_key()), L"KivLanguage",
                         static_cast<std::uint32_t>(index));
    }

    // A shared data file changed by its user after the installation.
    void change_later(std::wstring const& path) { write_bytes(path, "changed by the user"); }

    // Everything of the installation is still there.
    void expect_installed() {
        for (auto const& path : {uninstaller, log_path, main_program, language_module, settings, user_settings, menu_link,
                                 desktop_link})
            EXPECT_TRUE(exists(path)) << kiv::native_path(path);
        EXPECT_TRUE(key_exists(registry_root::local_machine, uninstall_key()));
        EXPECT_EQ(kiv::find_registered_product_path(product_code), main_program);
        EXPECT_TRUE(key_exists(registry_root::local_machine, std::wstring(L"Software\\Classes\\") + class_key));
    }

    void expect_unrelated_kept() {
        EXPECT_TRUE(exists(unrelated_file));
        EXPECT_TRUE(key_exists(registry_root::local_machine,
                               std::wstring(uninstall_key_path) + L"\\" + unrelated_program_key));
        EXPECT_TRUE(key_exists(registry_root::local_machine, std::wstring(L"Software\\Classes\\") + unrelated_class_key));
    }
};

int yes_then_ok(std::vector<shown_box> const& boxes) { return boxes.size() == 1 ? IDYES : IDOK; }

// Files that users and other programs own too: a data file of another
// product that the installation found in place and left, and samples.
struct installed_with_user_files : installed_product {
    std::wstring palettes = maker_data + L"\\palettes.xml";
    std::wstring examples = desktop + L"\\Lumenix 8 Examples";
    std::wstring changed_sample = examples + L"\\a.lmx";
    std::wstring sample = examples + L"\\b.lmx";

    void TearDown() override {
        installed_product::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(kiv::native_path(examples), ec);
    }

    void add_more(kiv::uninstall_log& log) override {
        std::filesystem::create_directories(kiv::native_path(maker_data));
        write_bytes(palettes, "another product's palettes");
        log.add_file(palettes, 3, true);  // as the installation records a data file it leaves
        log.complete_last(true, L"");
        log.note_found(palettes);
        add_file(log, changed_sample, 4);
        add_file(log, sample, 4);
    }
};

std::wstring key_name() { return L"HKEY_LOCAL_MACHINE\\" + uninstall_key(); }

// A second path to the existing `path`: under Wine the same place through
// drive Z:, which maps the whole Linux file system; on Windows its short
// name. Empty when there is none.
std::wstring second_path_to(std::wstring const& path) {
    if (kiv::running_on_wine()) {
        using unix_name_function = char* (*)(wchar_t const*);
        auto const unix_name = reinterpret_cast<unix_name_function>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
        char* const name = unix_name ? unix_name(path.c_str()) : nullptr;
        if (!name) return {};
        std::wstring text = L"Z:" + kiv::utf8_to_wide(name);
        HeapFree(GetProcessHeap(), 0, name);
        std::replace(text.begin(), text.end(), L'/', L'\\');
        return text;
    }
    wchar_t short_name[MAX_PATH] = {};
    DWORD const n = GetShortPathNameW(path.c_str(), short_name, MAX_PATH);
    return n > 0 && n < MAX_PATH && !kiv::equal_ignoring_case(short_name, path) ? std::wstring(short_name) : std::wstring();
}

// The first line of a final report.
std::wstring first_line(std::wstring const& report) { return report.substr(0, report.find(L'\n')); }

}  // namespace

// A data file found before the first installation stays with its content;
// so does a sample that its user changed. Both are listed as kept; the
// unchanged sample goes.
TEST_F(installed_with_user_files, keeps_what_the_product_did_not_write_or_its_user_changed) {
    write_bytes(changed_sample, "the user's own version");
    run_result const run = run_answering(uninstaller, yes_then_ok);
    ASSERT_EQ(run.boxes.size(), 2u);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(read_bytes(palettes), "another product's palettes");
    EXPECT_EQ(read_bytes(changed_sample), "the user's own version");
    EXPECT_FALSE(exists(sample));
    std::wstring const& report = run.boxes[1].text;
    for (auto const& path : {palettes, changed_sample})
        EXPECT_NE(report.find(L"\n" + path + L"\n"), std::wstring::npos) << kiv::native_path(path);
    EXPECT_FALSE(key_exists(registry_root::local_machine, uninstall_key()));
    EXPECT_TRUE(wait_until_gone(uninstaller));
    EXPECT_TRUE(wait_for_no_product_process());
}

// A log without its companion (an older installer's): nothing proves a data
// file or a sample unchanged, so all of them stay.
TEST_F(installed_with_user_files, without_the_companion_every_data_file_and_sample_stays) {
    std::wstring const sums = install + L"\\Uninstall.sums";
    SetFileAttributesW(sums.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(DeleteFileW(sums.c_str()));
    run_result const run = run_answering(uninstaller, yes_then_ok);
    EXPECT_EQ(run.exit_code, 0);
    for (auto const& path : {palettes, changed_sample, sample, settings, user_settings})
        EXPECT_TRUE(exists(path)) << kiv::native_path(path);
    EXPECT_FALSE(exists(main_program));
    EXPECT_TRUE(wait_for_no_product_process());
}

// A file of the product held open (without delete sharing) by another
// program: Windows deletes it at the next restart; the log keeps it, the
// uninstaller and the Uninstall entry stay, and a run after the restart
// removes the rest.
TEST_F(installed_product, a_file_in_use_goes_at_the_restart_and_the_entry_stays_until_it_is_gone) {
    HANDLE held = CreateFileW(main_program.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    scratch_folder logs;
    std::wstring const report = logs / L"uninstall.log";
    run_result const run = run_command_answering(L"\"" + uninstaller + L"\" /LOG=\"" + report + L"\"", yes_then_ok);
    CloseHandle(held);
    // The /LOG= file: the message's text, and between its lines what was
    // decided and what waits for the restart.
    EXPECT_EQ(log_text(report), run.boxes.size() == 2 ? run.boxes[1].text + L"\r\n" : L"");
    std::wstring const traced = trace_text(report);
    EXPECT_EQ(traced.rfind(L"INFO " + product_full_name() + L" uninstaller, version 8.2.3.0\r\n", 0), 0u)
        << kiv::wide_to_utf8(traced);
    EXPECT_NE(traced.find(L"WARN In use: \"" + main_program + L"\" is removed when Windows restarts\r\n"),
              std::wstring::npos)
        << kiv::wide_to_utf8(traced);
    EXPECT_TRUE(traced.ends_with(L"WARN Exit code 2\r\n")) << kiv::wide_to_utf8(traced);
    ASSERT_EQ(run.boxes.size(), 2u);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(first_line(run.boxes[1].text),
              format_text(text_in(text_not_completely_removed, english_index), product_full_name()));
    EXPECT_NE(run.boxes[1].text.find(text_in(text_removed_at_restart, english_index) + L"\n" + main_program),
              std::wstring::npos)
        << kiv::wide_to_utf8(run.boxes[1].text);
    auto const pending = removals_at_restart();
    EXPECT_TRUE(std::any_of(pending.begin(), pending.end(),
                            [&](std::wstring const& name) { return name.ends_with(main_program); }));
    Sleep(2000);  // no copy was started to remove the uninstaller
    for (auto const& path : {uninstaller, log_path, main_program}) EXPECT_TRUE(exists(path)) << kiv::native_path(path);
    EXPECT_FALSE(exists(language_module));
    EXPECT_TRUE(key_exists(registry_root::local_machine, uninstall_key()));
    EXPECT_EQ(kiv::find_registered_product_path(product_code), main_program);
    kiv::uninstall_log left;
    left.read(log_path);
    std::vector<std::wstring> payloads;
    for (auto const& record : left.old_records()) payloads.push_back(record.payload);
    EXPECT_NE(std::find(payloads.begin(), payloads.end(), main_program), payloads.end());
    EXPECT_NE(std::find(payloads.begin(), payloads.end(), uninstaller), payloads.end());
    EXPECT_TRUE(std::any_of(left.old_records().begin(), left.old_records().end(),
                            [](auto const& r) { return r.type == kiv::record_type::uninstall_key; }));

    // The restart, as far as this file goes; then the uninstaller again.
    ASSERT_TRUE(DeleteFileW(main_program.c_str()));
    run_result const again = run_answering(uninstaller, yes_then_ok);
    EXPECT_EQ(again.exit_code, 0);
    EXPECT_FALSE(key_exists(registry_root::local_machine, uninstall_key()));
    EXPECT_TRUE(wait_until_gone(root / L"Veltrand Works"));
    EXPECT_TRUE(wait_for_no_product_process());
}

// Where a name scheduled for the restart is now: the native path of the
// value without its "\??\" prefix.
std::wstring without_native_prefix(std::wstring const& name) {
    return name.starts_with(L"\\??\\") ? name.substr(4) : name;
}

// A program of the installation that runs while the uninstaller works: the
// image of a running program cannot be deleted. It is renamed, by its
// handle, out of the installation folder into a fresh folder at the root of
// its volume, and that name and folder wait for the restart, never a name
// in the installation folder, whose path could lead elsewhere by then. The
// report names it as before.
TEST_F(installed_product, a_running_program_is_moved_out_of_its_folder_and_its_new_name_waits_for_the_restart) {
    ASSERT_TRUE(CopyFileW(fixture_path(L"running_program.exe").c_str(), main_program.c_str(), FALSE));
    kiv::kernel_handle const running = start_program(L"\"" + main_program + L"\"");
    ASSERT_TRUE(running);
    run_result const run = run_answering(uninstaller, yes_then_ok);
    TerminateProcess(running.get(), 0);
    WaitForSingleObject(running.get(), 10000);
    ASSERT_EQ(run.boxes.size(), 2u);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.boxes[1].text.find(text_in(text_removed_at_restart, english_index) + L"\n" + main_program),
              std::wstring::npos)
        << kiv::wide_to_utf8(run.boxes[1].text);
    EXPECT_FALSE(exists(main_program));

    auto const pending = removals_at_restart();
    EXPECT_FALSE(std::any_of(pending.begin(), pending.end(), [&](std::wstring const& name) {
        return kiv::is_inside(install, without_native_prefix(name));
    }));
    auto const moved = std::find_if(pending.begin(), pending.end(), [](std::wstring const& name) {
        return name.find(L"\\veltrand_restart_") != std::wstring::npos && name.ends_with(L"\\Lumenix.exe");
    });
    ASSERT_NE(moved, pending.end());
    std::wstring const moved_path = without_native_prefix(*moved);
    std::wstring const folder = moved_path.substr(0, moved_path.rfind(L'\\'));
    EXPECT_EQ(folder.rfind(L'\\'), 2u) << "at the root of its volume: " << kiv::wide_to_utf8(folder);
    EXPECT_TRUE(exists(moved_path));
    // The file first, its folder after it (each followed by its empty target).
    auto const folder_entry = std::find_if(moved, pending.end(), [&](std::wstring const& name) {
        return without_native_prefix(name) == folder;
    });
    EXPECT_NE(folder_entry, pending.end());

    // The restart, as far as these go.
    DeleteFileW(moved_path.c_str());
    RemoveDirectoryW(folder.c_str());
}

// The product's Uninstall entry belongs to another installation (its
// uninstaller lies in another folder): it stays, and is listed as kept.
TEST_F(installed_product, an_entry_that_names_another_uninstaller_stays) {
    std::wstring const other = root / L"Other\\Veltrand Works\\Lumenix 8\\Uninstall.exe";
    kiv::write_string(kiv::open_key(registry_root::local_machine, uninstall_key()), L"UninstallString", other);
    run_result const run = run_answering(uninstaller, yes_then_ok);
    ASSERT_EQ(run.boxes.size(), 2u);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.boxes[1].text.find(L"\n" + key_name()), std::wstring::npos) << kiv::wide_to_utf8(run.boxes[1].text);
    auto const key = kiv::open_key(registry_root::local_machine, uninstall_key());
    std::wstring named;
    ASSERT_TRUE(key && kiv::read_string(key, L"UninstallString", named));
    EXPECT_EQ(named, other);
    EXPECT_FALSE(exists(main_program));
    EXPECT_TRUE(wait_until_gone(uninstaller));
    EXPECT_TRUE(wait_for_no_product_process());
}

TEST_F(installed_product, removes_the_installation_in_its_language_and_keeps_what_the_user_changed) {
    set_language(2);  // German
    change_later(user_settings);
    // Earlier tests' copies wait for the restart too.
    auto const pending_with = [](wchar_t const* part) {
        auto const pending = removals_at_restart();
        return std::count_if(pending.begin(), pending.end(),
                             [&](std::wstring const& name) { return name.find(part) != std::wstring::npos; });
    };
    auto const in_temporary_before = pending_with(L"\\veltrand_uninstall_");
    auto const moved_before = pending_with(L"\\veltrand_restart_");
    std::wstring const final_uninstaller = kiv::folder_final_path(install) + L"\\Uninstall.exe";
    // What the final message tells of is done when it shows.
    bool log_at_message = true;
    bool entry_at_message = true;
    run_result const run = run_answering(uninstaller, [&](std::vector<shown_box> const& boxes) {
        if (boxes.size() == 2) {
            log_at_message = exists(log_path) || exists(install + L"\\Uninstall.sums");
            entry_at_message = key_exists(registry_root::local_machine, uninstall_key());
        }
        return yes_then_ok(boxes);
    });
    ASSERT_EQ(run.boxes.size(), 2u);
    EXPECT_FALSE(log_at_message) << "the log and its companion go before the message";
    EXPECT_FALSE(entry_at_message);
    std::wstring const title = text_in(text_uninstaller, 2) + L" \u2013 " + product_full_name();
    EXPECT_EQ(run.boxes[0].caption, title);
    EXPECT_EQ(run.boxes[0].text, format_text(text_in(text_confirm_uninstall, 2), product_full_name()));
    EXPECT_NE(run.boxes[0].text.find(L"entfernen"), std::wstring::npos) << "in German";
    // Last, what waits for the uninstaller's end: itself, by the final path
    // of its folder.
    EXPECT_EQ(run.boxes[1].text, format_text(text_in(text_uninstall_complete, 2), product_full_name()) + L"\n\n" +
                                     text_in(text_kept, 2) + L"\n" + user_settings + L"\n" + data + L"\n" +
                                     maker_data + L"\n\n" +
                                     format_text(text_in(text_removed_after_exit, 2), final_uninstaller));
    EXPECT_EQ(run.exit_code, 0);

    // The copy, left below the system's temporary folder, which only
    // administrators may change, removes the uninstaller and the folders
    // that held it once the uninstaller has ended; its log went before the
    // message.
    EXPECT_TRUE(wait_until_gone(uninstaller));
    EXPECT_TRUE(wait_until_gone(root / L"Veltrand Works"));
    EXPECT_FALSE(exists(log_path));
    EXPECT_TRUE(wait_for_no_product_process());
    // The copy, a running program in its turn, goes at the next restart:
    // moved out of the folder it ran from into a fresh folder at the root of
    // its volume, which goes with it. Nothing below SystemTemp waits for the
    // restart.
    EXPECT_EQ(pending_with(L"\\veltrand_restart_") - moved_before, 2) << "the copy and its folder";
    EXPECT_EQ(pending_with(L"\\veltrand_uninstall_") - in_temporary_before, 0);
    for (auto const& path : {main_program, language_module, settings, menu_link, menu, desktop_link})
        EXPECT_FALSE(exists(path)) << kiv::native_path(path);
    EXPECT_TRUE(exists(desktop)) << "it was there before";
    EXPECT_TRUE(exists(user_settings)) << "changed after the installation";
    EXPECT_FALSE(key_exists(registry_root::local_machine, uninstall_key()));
    EXPECT_TRUE(kiv::find_registered_product_path(product_code).empty());
    EXPECT_FALSE(key_exists(registry_root::local_machine, L"Software\\" LUMENIX_MAKER_NAME)) << "left empty";
    EXPECT_FALSE(key_exists(registry_root::local_machine, std::wstring(L"Software\\Classes\\") + class_key));
    expect_unrelated_kept();
}

TEST_F(installed_product, changes_nothing_when_the_user_says_no) {
    run_result const run = run_answering(uninstaller, [](auto const&) { return IDNO; });
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].text, format_text(text_in(text_confirm_uninstall, english_index), product_full_name()));
    EXPECT_EQ(run.exit_code, 1);
    Sleep(2000);  // no copy was started to remove anything
    expect_installed();
    expect_unrelated_kept();
}

TEST_F(installed_product, refuses_while_the_product_runs) {
    // This test program holds a unit of the product's instance count, as a
    // running Lumenix.exe does.
    kiv::instance_counter running_product(instance_semaphore_name(L"" LUMENIX_APPLICATION_ID));
    ASSERT_EQ(running_product.count(), 1u);
    run_result const run = run_answering(uninstaller, [](std::vector<shown_box> const& boxes) {
        if (boxes.size() == 1) return IDYES;
        return boxes.size() == 2 ? IDRETRY : IDCANCEL;  // still running at the retry
    });
    ASSERT_EQ(run.boxes.size(), 3u);
    std::wstring const refusal = format_text(text_in(text_close_product, english_index), product_name);
    EXPECT_EQ(run.boxes[1].text, refusal);
    EXPECT_EQ(run.boxes[2].text, refusal);
    EXPECT_EQ(run.exit_code, 1);
    expect_installed();
}

// With no parent to copy itself into (no system temporary folder, and
// something else where the program's own would be), the uninstaller deletes
// its log at once and leaves itself, a running program, to the next restart:
// moved out of the installation folder first, so that nothing in that
// folder is scheduled by its path.
TEST_F(installed_product, a_log_damaged_in_the_middle_removes_what_it_can_read_and_reports_the_rest) {
    // The record of the language module cut in the middle of its line.
    std::string log = read_bytes(log_path);
    std::string const name = "L\0a\0n\0g\0\\\0L\0u\0m\0"s;
    std::size_t const at = log.find(name);
    ASSERT_NE(at, std::string::npos);
    std::size_t const line_start = log.rfind("\n\0"s, at) + 2;
    log.replace(line_start, 8, "#\0#\0#\0#\0"s);
    SetFileAttributesW(log_path.c_str(), FILE_ATTRIBUTE_NORMAL);
    write_bytes(log_path, log);
    // Which line that is, counted from 1.
    std::size_t line = 1;
    for (std::size_t i = 0; i + 1 < line_start; i += 2)
        if (log[i] == '\n' && log[i + 1] == '\0') ++line;

    run_result run;
    {
        system_temp_set_aside const no_system_temp;
        own_work_parent_blocked const no_own_parent;
        ASSERT_TRUE(no_system_temp.set_aside() && no_own_parent.blocked());
        run = run_answering(uninstaller, yes_then_ok);
    }
    ASSERT_EQ(run.boxes.size(), 2u);
    std::wstring const unreadable = format_text(text_in(text_unreadable_log_line, english_index), std::to_wstring(line));
    std::wstring const& report = run.boxes[1].text;
    // The line is shown as it was read, so that the user sees what it named.
    EXPECT_NE(report.find(text_in(text_not_removed, english_index) + L"\n" + unreadable + L" (####:0100:1 -- " +
                          language_module + L")"),
              std::wstring::npos)
        << report;
    EXPECT_EQ(run.exit_code, 2);

    EXPECT_TRUE(exists(language_module)) << "named only by the damaged line";
    for (auto const& path : {main_program, settings, user_settings, menu_link, desktop_link})
        EXPECT_FALSE(exists(path)) << kiv::native_path(path);
    auto const pending = removals_at_restart();
    EXPECT_FALSE(exists(uninstaller));
    EXPECT_FALSE(exists(log_path));
    EXPECT_TRUE(std::any_of(pending.begin(), pending.end(), [](std::wstring const& name) {
        return name.find(L"\\veltrand_restart_") != std::wstring::npos && name.ends_with(L"\\Uninstall.exe");
    })) << "the uninstaller, moved aside";
    EXPECT_FALSE(std::any_of(pending.begin(), pending.end(), [&](std::wstring const& name) {
        return kiv::is_inside(install, without_native_prefix(name));
    }));
    EXPECT_TRUE(exists(install + L"\\Lang")) << "it holds the module";
    EXPECT_FALSE(key_exists(registry_root::local_machine, uninstall_key()));
    expect_unrelated_kept();
    EXPECT_TRUE(wait_for_no_product_process());
}

// A log altered by someone who could write the installation folder, naming a
// file elsewhere through "..", and a file of the system: the uninstaller
// removes neither, names both as not removed, and removes the rest.
TEST_F(installed_product, a_hostile_log_removes_nothing_outside_its_folders) {
    std::wstring const victim = root / L"Elsewhere\\victim.txt";
    ASSERT_TRUE(CreateDirectoryW((root / L"Elsewhere").c_str(), nullptr));
    write_bytes(victim, "not the product's");
    ASSERT_TRUE(exists(victim));
    std::wstring const system_file = shell_folder(CSIDL_WINDOWS) + L"\\win.ini";
    ASSERT_TRUE(exists(system_file));
    std::wstring const climbing = install + L"\\..\\..\\Elsewhere\\victim.txt";
    auto utf16 = [](std::wstring const& text) { return utf16le_bytes(text).substr(2); };
    std::string log = read_bytes(log_path);
    for (auto const& [from, to] : {std::pair{language_module, climbing}, std::pair{settings, system_file}}) {
        std::size_t const at = log.find(utf16(from));
        ASSERT_NE(at, std::string::npos);
        log.replace(at, utf16(from).size(), utf16(to));
    }
    SetFileAttributesW(log_path.c_str(), FILE_ATTRIBUTE_NORMAL);
    write_bytes(log_path, log);

    run_result const run = run_answering(uninstaller, yes_then_ok);
    ASSERT_EQ(run.boxes.size(), 2u);
    std::wstring const& report = run.boxes[1].text;
    EXPECT_EQ(first_line(report), format_text(text_in(text_not_completely_removed, english_index), product_full_name()))
        << "never called removed";
    EXPECT_NE(report.find(text_in(text_not_removed, english_index)), std::wstring::npos) << report;
    EXPECT_NE(report.find(climbing), std::wstring::npos) << report;
    EXPECT_NE(report.find(system_file), std::wstring::npos) << report;
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_TRUE(exists(victim));
    EXPECT_TRUE(exists(system_file));
    for (auto const& path : {main_program, menu_link, desktop_link}) EXPECT_FALSE(exists(path)) << kiv::native_path(path);
    expect_unrelated_kept();
    EXPECT_TRUE(wait_for_no_product_process());
}

// Started through another path to its folder (under Wine the Z: path of the
// same folder), the uninstaller finds its log's records inside its folder
// and removes the product as a start from its registered path does.
TEST_F(installed_product, started_through_another_path_to_its_folder_removes_the_same) {
    std::wstring const other = second_path_to(uninstaller);
    if (other.empty()) GTEST_SKIP() << "no second path to the folder on this machine";
    ASSERT_FALSE(kiv::equal_ignoring_case(other, uninstaller));
    ASSERT_TRUE(exists(other));
    std::wstring const final_uninstaller = kiv::folder_final_path(install) + L"\\Uninstall.exe";
    run_result const run = run_answering(other, yes_then_ok);
    ASSERT_EQ(run.boxes.size(), 2u);
    EXPECT_EQ(run.boxes[1].text, format_text(text_in(text_uninstall_complete, english_index), product_full_name()) +
                                     L"\n\n" + text_in(text_kept, english_index) + L"\n" + maker_data + L"\n\n" +
                                     format_text(text_in(text_removed_after_exit, english_index), final_uninstaller))
        << kiv::wide_to_utf8(run.boxes[1].text);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(wait_until_gone(uninstaller));
    EXPECT_TRUE(wait_until_gone(root / L"Veltrand Works"));
    EXPECT_TRUE(wait_for_no_product_process());
    for (auto const& path : {main_program, language_module, settings, user_settings, menu_link, menu, desktop_link, log_path})
        EXPECT_FALSE(exists(path)) << kiv::native_path(path);
    EXPECT_FALSE(key_exists(registry_root::local_machine, uninstall_key()));
    EXPECT_TRUE(kiv::find_registered_product_path(product_code).empty());
    EXPECT_FALSE(key_exists(registry_root::local_machine, std::wstring(L"Software\\Classes\\") + class_key));
    expect_unrelated_kept();
}

namespace {

// The genuine uninstaller copied into a public folder with a log of someone
// else's, beside a real installation: the log names a file in the public
// documents, with its checksum, and a note on the public desktop as a
// desktop "shortcut".
struct planted_uninstaller : installed_product {
    std::wstring planted = shell_folder(CSIDL_COMMON_DOCUMENTS) + L"\\x";
    std::wstring planted_program = planted + L"\\Uninstall.exe";
    std::wstring planted_log = planted + L"\\Uninstall.ulog";
    std::wstring document = shell_folder(CSIDL_COMMON_DOCUMENTS) + L"\\someone's report.txt";
    std::wstring desktop_note = desktop + L"\\someone's notes.txt";

    void SetUp() override {
        installed_product::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(CreateDirectoryW(planted.c_str(), nullptr));
        ASSERT_TRUE(CopyFileW(built_program_path(L"Uninstall.exe").c_str(), planted_program.c_str(), FALSE));
        kiv::uninstall_log log;
        log.add_file(document, 0, false);
        std::string const content = "someone's report";
        write_bytes(document, content);
        log.complete_last(true, L"");
        log.note_written(document, crc32_of(content.data(), content.size()));
        log.add_shortcut(true, desktop);
        write_bytes(desktop_note, "someone's notes");
        log.complete_last(true, desktop_note);
        ASSERT_TRUE(log.write(planted_log, planted, menu));
    }

    void TearDown() override {
        installed_product::TearDown();
        for (auto const& path : {planted_log, planted + L"\\Uninstall.sums"})
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        std::error_code ec;
        for (auto const& path : {planted, document, desktop_note}) std::filesystem::remove_all(kiv::native_path(path), ec);
    }

    void expect_nothing_removed() {
        for (auto const& path : {document, desktop_note, planted_program, planted_log})
            EXPECT_TRUE(exists(path)) << kiv::native_path(path);
        expect_installed();
        expect_unrelated_kept();
    }
};

int ok(std::vector<shown_box> const&) { return IDOK; }

}  // namespace

// Started by an administrator from a public folder, the genuine uninstaller
// says that it acts only in its registered installation folder, naming the
// folder it runs from, and removes nothing; unattended, it only fails.
TEST_F(planted_uninstaller, started_from_a_public_folder_it_removes_nothing_and_says_so) {
    run_result const run = run_answering(planted_program, ok);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].text, format_text(text_in(text_not_installation_folder, english_index), product_full_name(),
                                             kiv::folder_final_path(planted)))
        << kiv::wide_to_utf8(run.boxes[0].text);
    EXPECT_EQ(run.exit_code, 1);
    expect_nothing_removed();

    scratch_folder logs;
    std::wstring const report = logs / L"planted.log";
    run_result const quiet =
        run_command_answering(L"\"" + planted_program + L"\" /quiet /LOG=\"" + report + L"\"", ok);
    EXPECT_TRUE(quiet.boxes.empty());
    EXPECT_EQ(quiet.exit_code, 1603);
    expect_nothing_removed();
    EXPECT_TRUE(wait_for_no_product_process()) << "no clean-up copy";
    // The log says why: not the folder that the machine's registry names.
    std::wstring const traced = trace_text(report);
    EXPECT_NE(traced.find(L"FAIL Refused: \"" + kiv::folder_final_path(planted) +
                          L"\" is not the installation folder that the machine's registry names"),
              std::wstring::npos)
        << kiv::wide_to_utf8(traced);
    EXPECT_TRUE(traced.ends_with(L"WARN Exit code 1603\r\n")) << kiv::wide_to_utf8(traced);
}

namespace {

// Rights that let the Users group write into the folder and what is made in it.
std::optional<kiv::object_rights> users_may_write(std::wstring const&) {
    return kiv::object_rights{
        true, true,
        {{kiv::ace::allowed, static_cast<std::uint8_t>(kiv::ace::object_inherit | kiv::ace::container_inherit),
          FILE_GENERIC_WRITE, kiv::trustee::other}}};
}

}  // namespace

// The check itself, in this process, where the rights seam can give the
// installation folder rights that Wine does not keep: the registered folder,
// held, by its final path through any path to it; not while the Users group may write into it; never a folder that the
// machine's registry does not name.
TEST_F(planted_uninstaller, only_the_registered_folder_kept_by_the_administrators_is_taken) {
    installation_folder const registered = hold_installation_folder(uninstaller);
    EXPECT_EQ(registered.verdict, folder_verdict::accepted);
    EXPECT_EQ(registered.path, kiv::folder_final_path(install));
    ASSERT_TRUE(registered.handle);
    if (std::wstring const other = second_path_to(uninstaller); !other.empty()) {
        installation_folder const through_other = hold_installation_folder(other);
        EXPECT_EQ(through_other.verdict, folder_verdict::accepted);
        EXPECT_EQ(through_other.path, registered.path);
    }
    EXPECT_EQ(hold_installation_folder(planted_program).verdict, folder_verdict::not_registered);
    {
        kiv::scoped_seam const writable(kiv::replace_rights_prober, &users_may_write);
        EXPECT_EQ(hold_installation_folder(uninstaller).verdict, folder_verdict::not_kept);
    }
    // The Uninstall entry alone names it, then the program path alone, then
    // neither.
    kiv::forget_product_path();
    EXPECT_EQ(hold_installation_folder(uninstaller).verdict, folder_verdict::accepted);
    delete_key(registry_root::local_machine, uninstall_key_path, uninstall_entry_key_name());
    EXPECT_EQ(hold_installation_folder(uninstaller).verdict, folder_verdict::not_registered);
    kiv::record_product_path(main_program);
    EXPECT_EQ(hold_installation_folder(uninstaller).verdict, folder_verdict::accepted);
}

namespace {

// The clean-up copy started as the uninstaller starts it: from a folder of
// its own, inheriting a handle to wait on (here an event, set once this
// process, in the uninstaller's place, has let go of the folders) and the
// held installation folder and the folder above it.
struct cleanup_copy_run : ::testing::Test {
    scratch_folder root;
    std::wstring above = root / L"a";
    std::wstring maker = above + L"\\Veltrand Works";
    std::wstring install = maker + L"\\Lumenix 8";
    std::wstring copy = root / L"copy\\Uninstall.exe";

    void SetUp() override {
        std::filesystem::create_directories(kiv::native_path(install));
        std::filesystem::create_directories(kiv::native_path(root / L"copy"));
        write_bytes(install + L"\\Uninstall.exe", "the uninstaller");
        ASSERT_TRUE(CopyFileW(built_program_path(L"Uninstall.exe").c_str(), copy.c_str(), FALSE));
    }

    // Runs the copy with the two folders held, quiet or not; this process,
    // in the uninstaller's place, lets go of them once the copy runs.
    run_result run(bool quiet) {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        kiv::kernel_handle ended(CreateEventW(&inherited, TRUE, FALSE, nullptr));
        auto const hold = [&](std::wstring const& folder) {
            return kiv::kernel_handle(CreateFileW(folder.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
                                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        };
        kiv::kernel_handle install_held = hold(install);
        kiv::kernel_handle maker_held = hold(maker);
        if (!ended || !install_held || !maker_held) {
            ADD_FAILURE() << "cannot hold the folders: " << GetLastError();
            return {};
        }
        auto const value = [](kiv::kernel_handle const& h) { return std::to_wstring(reinterpret_cast<std::uintptr_t>(h.get())); };
        std::wstring command = L"\"" + copy + L"\" /cleanup " + value(ended) + L" " + std::to_wstring(english_index) +
                               (quiet ? L" 1" : L" 0") + L" 2 " + value(install_held) + L" " + value(maker_held);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) {
            ADD_FAILURE() << "cannot start the copy: " << GetLastError();
            return {};
        }
        CloseHandle(started.hThread);
        kiv::kernel_handle const process(started.hProcess);
        install_held.reset();
        maker_held.reset();
        SetEvent(ended.get());
        return answer_until_end(process.get(), started.dwProcessId, ok);
    }
};

}  // namespace

// The copy deletes the uninstaller relative to the held installation folder
// and the emptied folders by their handles: its order names no path at all,
// only the handles it inherits. (Wine cannot show a folder swapped meanwhile:
// it makes no junctions, and a handle's file keeps the name it was opened by,
// which its deletion then uses.)
TEST_F(cleanup_copy_run, removes_the_uninstaller_and_its_emptied_folders_by_their_handles) {
    run_result const result = run(true);
    EXPECT_TRUE(result.boxes.empty());
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_FALSE(exists(maker)) << "the installation folder and the one above it";
    EXPECT_TRUE(exists(above)) << "not handed over";
    EXPECT_FALSE(exists(copy)) << "moved aside for the restart";
    auto const pending = removals_at_restart();
    EXPECT_TRUE(std::any_of(pending.begin(), pending.end(), [](std::wstring const& name) {
        return name.find(L"\\veltrand_restart_") != std::wstring::npos && name.ends_with(L"\\Uninstall.exe");
    })) << "the copy";
}

// A folder that holds something else stays, and so does the one above it; that
// is no failure.
TEST_F(cleanup_copy_run, a_folder_that_holds_other_files_stays) {
    write_bytes(install + L"\\someone's file.txt", "kept");
    run_result const result = run(false);
    EXPECT_TRUE(result.boxes.empty());
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_FALSE(exists(install + L"\\Uninstall.exe"));
    EXPECT_TRUE(exists(install + L"\\someone's file.txt"));
}

// What the copy cannot remove, it says in a message of its own after its
// work, with a person at the screen (the uninstaller's message has said
// that the uninstaller waits for its end); unattended, its exit code says so.
TEST_F(cleanup_copy_run, what_it_cannot_remove_it_reports) {
    std::wstring const program = install + L"\\Uninstall.exe";
    std::wstring const named = kiv::folder_final_path(install) + L"\\Uninstall.exe";
    kiv::kernel_handle const in_use(
        CreateFileW(program.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(in_use);
    run_result const result = run(false);
    ASSERT_EQ(result.boxes.size(), 1u);
    std::wstring const& text = result.boxes[0].text;
    EXPECT_EQ(first_line(text), format_text(text_in(text_not_completely_removed, english_index), product_full_name()));
    EXPECT_NE(text.find(text_in(text_not_removed, english_index) + L"\n" + named + L" ("), std::wstring::npos)
        << kiv::wide_to_utf8(text);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_TRUE(exists(program));
    EXPECT_TRUE(exists(install));

    // Another copy: this one has moved itself aside.
    std::filesystem::create_directories(kiv::native_path(root / L"copy"));
    ASSERT_TRUE(CopyFileW(built_program_path(L"Uninstall.exe").c_str(), copy.c_str(), FALSE));
    run_result const quiet = run(true);
    EXPECT_TRUE(quiet.boxes.empty());
    EXPECT_EQ(quiet.exit_code, 2);
    EXPECT_TRUE(exists(program));
}
