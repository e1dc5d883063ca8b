// Installations that fail, through the wizard of LumenixSetup.exe (or of a
// damaged copy of it): each shows its error code on the install page and
// leaves the machine as it was before (files and their content, registry
// keys and values, no backups or working folder left). And an installation
// killed half-way: the next start undoes it and the next installation
// succeeds.
#include "../wizard/setup_wizard.h"

#include "product/product.h"
#include "product/text_ids.h"
#include "product/texts.h"
#include "undo/uninstall_log.h"
#include "support/damaged_setup.h"
#include "support/machine_snapshot.h"
#include "support/run_log.h"
#include "support/scratch_folder.h"
#include "support/setup_module.h"
#include "support/test_paths.h"
#include "ui/access_keys.h"
#include "winsys/known_folders.h"

#include "winsys/utf8_text.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int english = 1;

std::wstring text(unsigned id) { return load_text(id, english, setup_module()); }

std::wstring failure_status(std::wstring const& code) { return format_text(text(text_installation_failed), code); }
std::wstring success_status() { return format_text(text(text_click_continue), text(text_next)); }

std::wstring program_files() { return known_folder(FOLDERID_ProgramFilesX86); }
std::wstring default_folder() { return program_files() + L"\\Veltrand Works\\Lumenix 8"; }

machine_snapshot take_snapshot(std::vector<std::wstring> const& extra_folders = {}) {
    return product_snapshot(extra_folders);
}

void expect_unchanged(machine_snapshot const& before) {
    for (auto const& difference : take_snapshot().differences_from(before)) ADD_FAILURE() << kiv::wide_to_utf8(difference);
}

// Runs the wizard of `program` the quick way to the install page, lets
// `prepare` set the options (it may switch to the advanced way), installs,
// and returns the status line; the wizard is left with Exit confirmed.
// With `arguments` given to the program; `log_box`, when given, receives
// the log box's text after the run.
std::wstring failed_installation(std::wstring const& desktop, std::wstring const& program = L"",
                                 std::function<void(setup_wizard&)> const& prepare = {},
                                 std::wstring const& arguments = L"", std::wstring* log_box = nullptr) {
    setup_wizard wizard(desktop, program, arguments);
    if (!wizard.started()) {
        ADD_FAILURE() << "no wizard";
        return {};
    }
    wizard.click(IDOK);
    if (prepare) prepare(wizard);
    wizard.click(IDOK);
    if (wizard.page_shown() != IDD_INSTALL) {
        ADD_FAILURE() << "not on the install page";
        return {};
    }
    std::wstring const status = wizard.install();
    if (log_box) *log_box = wizard.page_text(IDC_LOG);
    EXPECT_EQ(without_access_key(wizard.frame_text(IDOK)), text(text_install)) << "the installation can be retried";
    EXPECT_TRUE(wizard.screenshot(desktop));
    wizard.click_then_look(IDCANCEL);
    if (HWND question = wizard.wait_for_message_box()) wizard.answer(question, IDYES);
    EXPECT_EQ(wizard.wait_for_exit(), 0);
    return status;
}

// The advanced way with `folder` typed as the installation folder.
std::function<void(setup_wizard&)> into_folder(std::wstring const& folder) {
    return [folder](setup_wizard& wizard) {
        wizard.click_page_button(IDC_ADVANCED);
        wizard.click(IDOK);
        ASSERT_EQ(wizard.page_shown(), IDD_OPTIONS);
        wizard.type_into(IDC_FOLDER, folder);
    };
}

std::wstring read_file_text(std::wstring const& path) {
    std::string const bytes = read_bytes(path);
    return std::wstring(bytes.begin(), bytes.end());
}

}  // namespace

// Flipped bytes in three places of the payload, a payload cut in half, and no
// payload at all: "Error Code 4" (the payload does not verify), nothing
// written.
TEST(faults, a_damaged_installer_writes_nothing) {
    scratch_folder folder;
    // The setup program built without a payload stands for the third.
    std::wstring const programs[] = {
        damaged_setup(folder, L"flipped.exe",
                      [](std::string payload) {
                          for (double place : {0.1, 0.5, 0.9})
                              payload[static_cast<std::size_t>(payload.size() * place)] ^= 0x5A;
                          return payload;
                      }),
        damaged_setup(folder, L"truncated.exe", [](std::string payload) { return payload.substr(0, payload.size() / 2); }),
        fixture_path(L"setup_without_payload.exe"),
    };
    for (std::wstring const& setup : programs) {
        machine_snapshot const before = take_snapshot();
        EXPECT_EQ(failed_installation(L"lumenix_damaged", setup), failure_status(L"4")) << kiv::wide_to_utf8(setup);
        expect_unchanged(before);
    }
}

// The installation folder on a file system of 512 KiB (mounted by the test's
// command for this program; see tests/CMakeLists.txt): the disk fills up in
// the middle of the main program, and the run is undone.
TEST(faults, the_disk_filling_up_in_the_middle_of_the_extraction) {
    wchar_t const* small_disk = _wgetenv(L"LUMENIX_SMALL_DISK");
    if (!small_disk || !*small_disk) GTEST_SKIP() << "no small file system was mounted for this run";
    std::wstring const folder = std::wstring(small_disk) + L"\\Lumenix";
    machine_snapshot const before = take_snapshot({small_disk});
    // Outside everything the snapshots cover.
    CreateDirectoryW(L"C:\\fault logs", nullptr);
    std::wstring const log = L"C:\\fault logs\\disk full.log";
    DeleteFileW(log.c_str());
    std::wstring shown;
    EXPECT_EQ(failed_installation(L"lumenix_disk_full", L"", into_folder(folder), L"/LOG=\"" + log + L"\"", &shown),
              failure_status(L"1:00000070"));  // ERROR_DISK_FULL
    // The /LOG= file: the log box's lines as the box showed them, then the
    // outcome; between them, the failure with its call, file and error.
    EXPECT_EQ(log_text(log), shown + failure_status(L"1:00000070") + L"\r\n");
    std::wstring const traced = trace_text(log);
    std::wstring const failure = L"FAIL Extracting the payload to \"" + folder + L"\\Lumenix.exe\" failed: ";
    std::size_t const at = traced.find(failure);
    ASSERT_NE(at, std::wstring::npos) << kiv::wide_to_utf8(traced);
    std::wstring const cause = traced.substr(at + failure.size(), traced.find(L"\r\n", at) - at - failure.size());
    EXPECT_NE(cause.find(L"\"" + folder + L"\\Lumenix.exe\": error 112 (0x00000070): "), std::wstring::npos)
        << kiv::wide_to_utf8(cause);
    EXPECT_NE(cause.rfind(L"cannot ", 0), std::wstring::npos) << "the call that failed: " << kiv::wide_to_utf8(cause);
    EXPECT_NE(traced.find(L"INFO Rolling back the run\r\n", at), std::wstring::npos);
    for (auto const& difference : take_snapshot({small_disk}).differences_from(before))
        ADD_FAILURE() << kiv::wide_to_utf8(difference);
}

// The uninstall log written over an earlier one on a disk that is full: the
// write fails, and the earlier log, its companion and the folder are as they
// were.
TEST(faults, a_log_that_fills_the_disk_leaves_the_earlier_log) {
    wchar_t const* small_disk = _wgetenv(L"LUMENIX_SMALL_DISK");
    if (!small_disk || !*small_disk) GTEST_SKIP() << "no small file system was mounted for this run";
    std::wstring const folder = std::wstring(small_disk) + L"\\Lumenix log";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    std::wstring const log_path = folder + L"\\Uninstall.ulog";
    {
        kiv::uninstall_log earlier;
        earlier.read(L"");
        earlier.add_file(folder + L"\\Lumenix.exe", 1, false);
        earlier.complete_last(true, L"");
        earlier.note_written(folder + L"\\Lumenix.exe", 0x1234);
        ASSERT_TRUE(earlier.write(log_path, folder, folder));
    }
    // The rest of the disk taken by another file.
    std::wstring const filler = std::wstring(small_disk) + L"\\filler";
    HANDLE file = CreateFileW(filler.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::string const block(4096, 'x');
    DWORD written = 0;
    while (WriteFile(file, block.data(), static_cast<DWORD>(block.size()), &written, nullptr) && written > 0) {
    }
    CloseHandle(file);
    machine_snapshot const before({small_disk}, {});

    kiv::uninstall_log update;
    update.read(log_path);
    for (int i = 0; i < 2000; ++i) {
        update.add_file(folder + L"\\file " + std::to_wstring(i) + L".dat", 0, false);
        update.complete_last(true, L"");
    }
    EXPECT_FALSE(update.write(log_path, folder, folder));
    for (auto const& difference : machine_snapshot({small_disk}, {}).differences_from(before))
        ADD_FAILURE() << kiv::wide_to_utf8(difference);
    kiv::uninstall_log again;
    again.read(log_path);
    EXPECT_EQ(again.old_records().size(), 1u) << "the earlier records";
    DeleteFileW(filler.c_str());
}

// A read-only program on a second disk, set aside into the temporary folder
// on the system's disk and put back from there: a rename cannot cross
// volumes, so both ways copy the content, the attributes and the times from
// the opened file, and the original goes by its handle.
TEST(faults, a_file_on_another_disk_is_set_aside_and_put_back_by_copies) {
    wchar_t const* small_disk = _wgetenv(L"LUMENIX_SMALL_DISK");
    if (!small_disk || !*small_disk) GTEST_SKIP() << "no small file system was mounted for this run";
    std::wstring const folder = std::wstring(small_disk) + L"\\Lumenix other disk";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    std::wstring const program = folder + L"\\Lumenix.exe";
    write_bytes(program, "8.1a");
    ASSERT_TRUE(SetFileAttributesW(program.c_str(), FILE_ATTRIBUTE_READONLY));
    FILETIME const written_then{0x12345678, 0x01D00000};
    {
        HANDLE const file = CreateFileW(program.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &written_then));
        CloseHandle(file);
    }

    kiv::uninstall_log update;
    update.read(L"");
    ASSERT_FALSE(update.add_file(program, 1, false, small_disk));
    std::wstring const backup = update.new_records().at(0).backup;
    ASSERT_FALSE(backup.empty());
    EXPECT_EQ(GetFileAttributesW(program.c_str()), INVALID_FILE_ATTRIBUTES) << "moved away";
    EXPECT_EQ(read_bytes(backup), "8.1a");
    write_bytes(program, "8.2c");
    update.complete_last(true, L"");

    EXPECT_TRUE(update.rollback().empty());
    EXPECT_EQ(read_bytes(program), "8.1a");
    EXPECT_EQ(GetFileAttributesW(program.c_str()) & FILE_ATTRIBUTE_READONLY, DWORD{FILE_ATTRIBUTE_READONLY});
    WIN32_FILE_ATTRIBUTE_DATA now{};
    ASSERT_TRUE(GetFileAttributesExW(program.c_str(), GetFileExInfoStandard, &now));
    EXPECT_EQ(now.ftLastWriteTime.dwHighDateTime, written_then.dwHighDateTime);
    EXPECT_EQ(now.ftLastWriteTime.dwLowDateTime, written_then.dwLowDateTime);
    EXPECT_EQ(GetFileAttributesW(backup.c_str()), INVALID_FILE_ATTRIBUTES) << "the copy put back, the backup goes";
    SetFileAttributesW(program.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(program.c_str());
    RemoveDirectoryW(folder.c_str());
}

// Destinations that cannot be written: the main program held open by
// another process, without any sharing, and with read and write sharing but
// without delete sharing (as viewers and indexers hold files): it cannot be
// set aside, so it is not written over; a folder of the payload that is a
// file. The read-only program file found in the folder is put back as it was.
TEST(faults, destinations_that_cannot_be_written) {
    std::wstring const folder = default_folder();
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    std::wstring const program = folder + L"\\Lumenix.exe";
    for (DWORD const sharing : {DWORD{0}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
        write_bytes(program, "the program of an earlier installation");
        // Taken before the file is held: the snapshot reads every file.
        machine_snapshot const before = take_snapshot();
        HANDLE held = CreateFileW(program.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        EXPECT_EQ(failed_installation(L"lumenix_held_open"), failure_status(L"1:00000020"))  // sharing violation
            << "sharing " << sharing;
        CloseHandle(held);
        expect_unchanged(before);
        EXPECT_EQ(read_file_text(program), L"the program of an earlier installation");
    }
    {
        ASSERT_TRUE(SetFileAttributesW(program.c_str(), FILE_ATTRIBUTE_READONLY));
        write_bytes(folder + L"\\Lang", "a file where the payload wants a folder");
        machine_snapshot const before = take_snapshot();
        std::wstring const status = failed_installation(L"lumenix_folder_is_a_file");
        EXPECT_EQ(status.rfind(failure_status(L"1:").substr(0, failure_status(L"1:").size() - 2), 0), 0u)
            << kiv::wide_to_utf8(status);
        expect_unchanged(before);
        EXPECT_EQ(read_file_text(program), L"the program of an earlier installation");
        EXPECT_NE(GetFileAttributesW(program.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
        DeleteFileW((folder + L"\\Lang").c_str());
        SetFileAttributesW(program.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(program.c_str());
    }
}

// The setup program killed while it copies files: what stays behind is
// listed; the next start undoes it, shows the wizard and its installation
// succeeds.
TEST(faults, an_installation_killed_half_way_is_followed_by_a_sound_one) {
    machine_snapshot const before = take_snapshot();
    {
        setup_wizard wizard(L"lumenix_killed");
        ASSERT_TRUE(wizard.started());
        wizard.click(IDOK);
        wizard.click(IDOK);
        ASSERT_EQ(wizard.page_shown(), IDD_INSTALL);
        wizard.click_then_look(IDOK);
        std::wstring const copying = text(text_copying_file).substr(0, 8);
        EXPECT_TRUE(setup_wizard::wait_until(
            [&] { return wizard.page_text(IDC_LOG).find(copying) != std::wstring::npos; }, 120000));
        // The destructor kills the program that still runs.
    }
    auto const left = take_snapshot().differences_from(before);
    std::string listed;
    for (auto const& difference : left) listed += "  " + kiv::wide_to_utf8(difference) + "\n";
    std::printf("left behind by the killed installation:\n%s", listed.c_str());

    // The next start undoes the killed run and says so in the log box.
    setup_wizard wizard(L"lumenix_after_kill");
    ASSERT_TRUE(wizard.started());
    wizard.click(IDOK);
    wizard.click(IDOK);
    ASSERT_EQ(wizard.page_shown(), IDD_INSTALL);
    EXPECT_NE(wizard.page_text(IDC_LOG).find(text(text_interrupted_run_undone)), std::wstring::npos)
        << kiv::wide_to_utf8(wizard.page_text(IDC_LOG));
    for (auto const& difference : take_snapshot().differences_from(before))
        ADD_FAILURE() << "after the next start: " << kiv::wide_to_utf8(difference);
    EXPECT_EQ(wizard.install(), success_status());
    kiv::uninstall_log log;
    log.read(default_folder() + L"\\Uninstall.ulog");
    EXPECT_EQ(log.install_folder(), default_folder()) << "a readable log";
    EXPECT_FALSE(log.old_records().empty());
    wizard.click(IDOK);
    wizard.click_then_look(IDCANCEL);
    EXPECT_EQ(wizard.wait_for_exit(), 0);
}
