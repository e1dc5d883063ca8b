// Installations without a person at the screen, as deployment tools start
// them: LumenixSetup.exe with "/quiet" or "/passive", the installed
// uninstaller with the Uninstall entry's "QuietUninstallString", their exit
// codes and the log files they write.
#include "installed_product.h"

#include "install/installation_rules.h"
#include "product/run_command.h"
#include "product/product_path.h"
#include "product/text_ids.h"
#include "support/damaged_setup.h"
#include "support/run_program.h"
#include "text/version_info.h"

#include <commctrl.h>

#include <functional>
#include <memory>

namespace {

DWORD run_setup(std::wstring const& arguments, std::wstring const& program = setup_program_path()) {
    kiv::kernel_handle const process = start_program(L"\"" + program + L"\" " + arguments);
    return process ? wait_for_exit(process, 300000) : timed_out;
}

std::wstring quiet_uninstall_command() {
    kiv::registry_key const key = kiv::open_key(kiv::registry_root::local_machine, uninstall_key);
    std::wstring command;
    if (key) kiv::read_string(key, L"QuietUninstallString", command);
    return command;
}

bool ends_with(std::wstring const& text, std::wstring const& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// "/quiet" into a typed folder (spaces, no quotes) in German without
// shortcuts, then the quiet uninstallation that the Uninstall entry names:
// nothing of the product remains.
TEST(unattended_installation, quiet_in_german_into_a_typed_folder_then_quietly_uninstalled) {
    forget_installation();
    DeleteFileW(shortcut_in(CSIDL_COMMON_PROGRAMS).c_str());
    DeleteFileW(shortcut_in(CSIDL_COMMON_DESKTOPDIRECTORY).c_str());
    std::wstring const folder = L"C:\\Quiet Apps\\Lumenix 8";
    machine_snapshot const before = product_snapshot({L"C:\\Quiet Apps"});
    std::wstring const log = log_path(L"quiet install");

    EXPECT_EQ(run_setup(L"/quiet /LANG=de /NOSTARTMENU /NODESKTOP /LOG=\"" + log + L"\" /D=" + folder),
              static_cast<DWORD>(exit_success));
    EXPECT_TRUE(exists(folder + L"\\Lumenix.exe"));
    EXPECT_TRUE(exists(folder + L"\\Uninstall.ulog"));
    EXPECT_EQ(recorded_language(), german);
    EXPECT_FALSE(exists(shortcut_in(CSIDL_COMMON_PROGRAMS)));
    EXPECT_FALSE(exists(shortcut_in(CSIDL_COMMON_DESKTOPDIRECTORY)));
    std::wstring const uninstaller = folder + L"\\Uninstall.exe";
    EXPECT_EQ(quiet_uninstall_command(), L"\"" + uninstaller + L"\" /quiet");

    // The log box's text in German, as the installation wrote it, then the
    // outcome.
    std::wstring const written = log_text(log);
    EXPECT_EQ(written.rfind(installation_separator(), 0), 0u) << kiv::wide_to_utf8(written);
    EXPECT_NE(written.find(folder + L"\\Lumenix.exe"), std::wstring::npos);
    EXPECT_EQ(written.find(text(text_log_failed, german)), std::wstring::npos) << "every step succeeded";
    EXPECT_TRUE(ends_with(written, text(text_installation_complete, german) + L"\r\n")) << kiv::wide_to_utf8(written);

    std::wstring const uninstall_log = log_path(L"quiet uninstall");
    kiv::kernel_handle const removal = start_program(quiet_uninstall_command() + L" /LOG=\"" + uninstall_log + L"\"");
    ASSERT_TRUE(removal);
    EXPECT_EQ(wait_for_exit(removal, 120000), static_cast<DWORD>(exit_success));
    std::wstring const removed = log_text(uninstall_log);
    EXPECT_EQ(removed.rfind(format_text(text(text_uninstall_complete, german), product_full_name()), 0), 0u)
        << kiv::wide_to_utf8(removed);
    compare_after_removal(uninstaller, before, {L"C:\\Quiet Apps"});
}

// "/passive": the small window with the status line and the progress bar,
// no question, and the product installed; then removed quietly, which
// leaves the machine as it was for the scenarios after it.
TEST(unattended_installation, passive_shows_only_the_progress) {
    forget_installation();
    machine_snapshot const before = product_snapshot();
    std::wstring const log = log_path(L"passive");
    kiv::kernel_handle const process =
        start_program(L"\"" + setup_program_path() + L"\" /passive /LOG=\"" + log + L"\"");
    ASSERT_TRUE(process);
    HWND window = nullptr;
    // The window is found as soon as it exists, before its controls are
    // made: waited for with them.
    EXPECT_TRUE(setup_wizard::wait_until([&] {
        window = FindWindowW(L"Lumenix.PassiveSetup", nullptr);
        return window != nullptr && FindWindowExW(window, nullptr, PROGRESS_CLASSW, nullptr) != nullptr;
    }, 120000));
    if (window) {
        EXPECT_NE(FindWindowExW(window, nullptr, PROGRESS_CLASSW, nullptr), nullptr);
        EXPECT_NE(FindWindowExW(window, nullptr, L"STATIC", nullptr), nullptr);
        EXPECT_EQ(FindWindowExW(window, nullptr, L"BUTTON", nullptr), nullptr) << "nothing to click";
    }
    EXPECT_EQ(wait_for_exit(process, 300000), static_cast<DWORD>(exit_success));
    EXPECT_TRUE(exists(default_folder() + L"\\Lumenix.exe"));
    EXPECT_TRUE(ends_with(log_text(log), text(text_installation_complete, english) + L"\r\n"));

    std::wstring const uninstaller = default_folder() + L"\\Uninstall.exe";
    kiv::kernel_handle const removal = start_program(quiet_uninstall_command());
    ASSERT_TRUE(removal);
    EXPECT_EQ(wait_for_exit(removal, 120000), static_cast<DWORD>(exit_success));
    compare_after_removal(uninstaller, before);
}

// What a person would be asked about ends an unattended run with its code,
// a reason in the log and nothing changed.
TEST(unattended_installation, refusals_end_with_their_code_and_change_nothing) {
    struct scenario {
        wchar_t const* name;
        DWORD code;
        std::function<std::function<void()>()> arrange;  // returns what undoes it
        std::wstring reason;  // empty: any one line
    };
    std::wstring const newer = fixture_path(L"version_build_flags.exe");  // version 9.0.1.2
    scenario const scenarios[] = {
        {L"newer", exit_newer_version_installed,
         [&] {
             kiv::record_product_path(newer);
             return [] {
                 forget_installation();
                 // The record made the maker's key; the scenarios after this expect none.
                 RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software\\Veltrand Works");
             };
         },
         format_text(text(text_newer_installed, english),
                     kiv::version_info::from_file(newer).display_label(MAKELCID(0x0409, SORT_DEFAULT)))},
        {L"product running", exit_install_failure,
         [] {
             auto running = std::make_shared<kiv::instance_counter>(instance_semaphore_name(L"Lumenix8"));
             return [running] {};
         },
         format_text(text(text_close_product, english), product_name)},
        {L"setup running", exit_another_setup_running,
         [] {
             auto other = std::make_shared<kiv::named_mutex>(setup_mutex_name(L"Lumenix8"), false, true);
             EXPECT_TRUE(other->try_lock());
             return [other] { other->release(); };
         },
         // The system's text, in whatever language precedes the choice.
         L""},
    };
    for (scenario const& s : scenarios) {
        SCOPED_TRACE(kiv::wide_to_utf8(s.name));
        forget_installation();
        std::function<void()> const undo = s.arrange();
        machine_snapshot const before = product_snapshot();
        std::wstring const log = log_path(s.name);
        EXPECT_EQ(run_setup(L"/quiet /LANG=1033 /LOG=\"" + log + L"\""), s.code);
        std::wstring const written = log_text(log);
        if (s.reason.empty())
            EXPECT_TRUE(written.size() > 2 && ends_with(written, L"\r\n")) << kiv::wide_to_utf8(written);
        else
            EXPECT_EQ(written, s.reason + L"\r\n");
        EXPECT_TRUE(product_snapshot().differences_from(before).empty());
        undo();
    }
}

// A damaged payload: 1603, the log names the error code, nothing changed.
TEST(unattended_installation, a_damaged_payload_fails_with_1603_and_changes_nothing) {
    forget_installation();
    scratch_folder folder;
    std::wstring const damaged = damaged_setup(folder, L"damaged.exe", [](std::string payload) {
        payload[payload.size() / 2] ^= 0x5A;
        return payload;
    });
    machine_snapshot const before = product_snapshot();
    std::wstring const log = log_path(L"damaged");
    EXPECT_EQ(run_setup(L"/S /LANG=en /LOG=\"" + log + L"\"", damaged), static_cast<DWORD>(exit_install_failure));
    EXPECT_TRUE(ends_with(log_text(log), format_text(text(text_installation_failed, english), std::wstring(L"4")) +
                                             L"\r\n"))
        << kiv::wide_to_utf8(log_text(log));
    for (auto const& difference : product_snapshot().differences_from(before)) ADD_FAILURE() << kiv::wide_to_utf8(difference);
}

// A folder on the way that someone other than the administrators could
// rename or replace after the run: refused with 1603 and a line that names
// it, nothing changed; with "/ALLOWUNSAFEFOLDER" installed there. The test
// build of the setup program gives the folder those rights from its
// environment (support/rights_from_environment.cpp): Wine keeps no DACLs.
TEST(unattended_installation, a_folder_that_others_could_rename_is_refused_unless_the_switch_allows_it) {
    forget_installation();
    std::wstring const shared = L"C:\\Shared Apps";
    std::wstring const folder = shared + L"\\Lumenix 8";
    CreateDirectoryW(shared.c_str(), nullptr);
    SetEnvironmentVariableW(L"LUMENIX_CHANGEABLE_FOLDERS", shared.c_str());
    std::wstring const setup = built_program_path(L"LumenixSetup_stops.exe");
    machine_snapshot const before = product_snapshot({shared});

    std::wstring const refused = log_path(L"changeable folder");
    EXPECT_EQ(run_setup(L"/quiet /LANG=en /LOG=\"" + refused + L"\" /D=" + folder, setup),
              static_cast<DWORD>(exit_install_failure));
    EXPECT_EQ(log_text(refused), format_text(text(text_folder_changeable, english), shared, product_name) + L" " +
                                     format_text(text(text_changeable_folder_refused, english),
                                                 std::wstring(L"/ALLOWUNSAFEFOLDER")) +
                                     L"\r\n");
    // The log says what decided it: the right that someone else holds there.
    std::wstring const traced = trace_text(refused);
    EXPECT_NE(traced.find(L"FAIL Installation folder refused: a folder on its way can be changed by others: \"" +
                          shared + L"\" (S-1-5-11 (NT AUTHORITY\\Authenticated Users) holds DELETE (0x00010000))\r\n"),
              std::wstring::npos)
        << kiv::wide_to_utf8(traced);
    EXPECT_FALSE(exists(folder));
    for (auto const& difference : product_snapshot({shared}).differences_from(before))
        ADD_FAILURE() << kiv::wide_to_utf8(difference);

    std::wstring const allowed = log_path(L"changeable folder allowed");
    EXPECT_EQ(run_setup(L"/quiet /LANG=en /ALLOWUNSAFEFOLDER /LOG=\"" + allowed + L"\" /D=" + folder, setup),
              static_cast<DWORD>(exit_success));
    SetEnvironmentVariableW(L"LUMENIX_CHANGEABLE_FOLDERS", nullptr);
    EXPECT_TRUE(exists(folder + L"\\Lumenix.exe"));
    EXPECT_TRUE(ends_with(log_text(allowed), text(text_installation_complete, english) + L"\r\n"))
        << kiv::wide_to_utf8(log_text(allowed));

    std::wstring const uninstaller = folder + L"\\Uninstall.exe";
    kiv::kernel_handle const removal = start_program(quiet_uninstall_command());
    ASSERT_TRUE(removal);
    EXPECT_EQ(wait_for_exit(removal, 120000), static_cast<DWORD>(exit_success));
    compare_after_removal(uninstaller, before, {shared});
}

// A /D= folder that Windows cannot make: refused with 1603 and a line that
// names it and says why, in the language asked for, before anything is
// written.
TEST(unattended_installation, a_folder_that_cannot_be_one_is_refused_with_its_reason) {
    forget_installation();
    struct case_row {
        char const* language;
        int index;
        std::wstring folder;
        int reason;
        std::wstring field;
    };
    case_row const rows[] = {
        {"en", english, L"C:\\Apps\\a|b", text_name_bad_character, L"a|b"},
        {"de", german, L"Q:\\Lumenix 8", text_no_such_drive, L"Q:"},
    };
    machine_snapshot const before = product_snapshot();
    for (case_row const& row : rows) {
        std::wstring const log = log_path(L"unusable folder");
        EXPECT_EQ(run_setup(L"/S /LANG=" + std::wstring(row.language, row.language + 2) + L" /LOG=\"" + log +
                            L"\" /D=" + row.folder),
                  static_cast<DWORD>(exit_install_failure));
        std::wstring const refusal = format_text(text(text_folder_unusable, row.index), row.folder) + L" " +
                                     format_text(text(row.reason, row.index), row.field);
        EXPECT_EQ(log_text(log), refusal + L"\r\n") << row.language;
        std::wstring const traced = trace_text(log);
        EXPECT_NE(traced.find(L"FAIL Installation folder refused: " + refusal + L"\r\n"), std::wstring::npos)
            << kiv::wide_to_utf8(traced);
        EXPECT_TRUE(ends_with(traced, L"WARN Exit code 1603\r\n")) << kiv::wide_to_utf8(traced);
    }
    for (auto const& difference : product_snapshot().differences_from(before))
        ADD_FAILURE() << kiv::wide_to_utf8(difference);
}
