// Installations through the wizard of LumenixSetup.exe, as a user makes them:
// the demo payload installed for real into the prefix, in one language or
// another, failed and retried, repeated over the installed product. The
// scenarios run in order on one machine; each forgets the installation
// before it (the Uninstall entry and the product's path record) unless it
// is a reinstallation.
#include "../wizard/setup_wizard.h"
#include "installed_product.h"

#include "product/product.h"
#include "product/shared_objects.h"
#include "product/text_ids.h"
#include "product/texts.h"
#include "support/answered_run.h"
#include "support/machine_snapshot.h"
#include "support/setup_module.h"
#include "support/test_paths.h"
#include "tools/stand_ins/stand_in_names.h"
#include "ui/access_keys.h"
#include "winsys/known_folders.h"
#include "winsys/named_objects.h"
#include "winsys/registry.h"

#include "winsys/utf8_text.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>

namespace {

// Runs the installed uninstaller, answers Yes and then OK, and compares the
// machine with `before`.
void uninstall_and_compare(machine_snapshot const& before) {
    std::wstring const uninstaller = default_folder() + L"\\Uninstall.exe";
    run_result const removed =
        run_answering(uninstaller, [](std::vector<shown_box> const& boxes) { return boxes.size() == 1 ? IDYES : IDOK; });
    EXPECT_EQ(removed.exit_code, 0);
    compare_after_removal(uninstaller, before);
}

// From the start page to the install page, the quick way.
void go_to_install_page(setup_wizard& wizard) {
    wizard.click(IDOK);
    ASSERT_EQ(wizard.page_shown(), IDD_MODE);
    wizard.click(IDOK);
    ASSERT_EQ(wizard.page_shown(), IDD_INSTALL);
}

// From the start page to the options page, the advanced way.
void go_to_options_page(setup_wizard& wizard) {
    wizard.click(IDOK);
    wizard.click_page_button(IDC_ADVANCED);
    wizard.click(IDOK);
    ASSERT_EQ(wizard.page_shown(), IDD_OPTIONS);
}

// The install page after a successful run, then the end page and Exit.
void finish(setup_wizard& wizard, int language, std::wstring const& screenshot_prefix = L"") {
    EXPECT_EQ(without_access_key(wizard.frame_text(IDCANCEL)), text(text_exit, language));
    EXPECT_FALSE(wizard.frame_button_enabled(IDC_BACK));
    if (!screenshot_prefix.empty()) EXPECT_TRUE(wizard.screenshot(screenshot_prefix + L"_4_installed"));
    wizard.click(IDOK);
    ASSERT_EQ(wizard.page_shown(), IDD_END);
    if (!screenshot_prefix.empty()) EXPECT_TRUE(wizard.screenshot(screenshot_prefix + L"_5_end"));
    wizard.click_then_look(IDCANCEL);
    EXPECT_EQ(wizard.wait_for_exit(), 0) << "no question after a completed installation";
}

// A quick installation in English from the start page to the end page.
void quick_installation(std::wstring const& desktop) {
    setup_wizard wizard(desktop);
    ASSERT_TRUE(wizard.started());
    go_to_install_page(wizard);
    ASSERT_EQ(wizard.install(), format_text(text(text_click_continue, english), text(text_next, english)));
    finish(wizard, english);
}

}  // namespace

// Installed through the wizard, removed by its uninstaller: nothing of the
// product remains and nothing else changed.
TEST(wizard_installation, installed_then_uninstalled_leaves_the_machine_as_it_was) {
    forget_installation();
    machine_snapshot const before = product_snapshot();
    quick_installation(L"lumenix_round_trip");
    uninstall_and_compare(before);
}

// The same after an update of an update: twice the installed program is
// made to look older (version 1.2.3.4) and the next installation updates it.
TEST(wizard_installation, an_update_of_an_update_uninstalled_leaves_the_machine_as_it_was) {
    forget_installation();
    machine_snapshot const before = product_snapshot();
    quick_installation(L"lumenix_update_0");
    std::wstring const program = default_folder() + L"\\Lumenix.exe";
    for (wchar_t const* desktop : {L"lumenix_update_1", L"lumenix_update_2"}) {
        // The registration run has just ended; Wine may keep the program's
        // image open a moment longer than the process lives.
        SetFileAttributesW(program.c_str(), FILE_ATTRIBUTE_NORMAL);
        DWORD copy_error = 0;
        ASSERT_TRUE(setup_wizard::wait_until([&] {
            if (CopyFileW(fixture_path(L"version_codepage_1252_only.exe").c_str(), program.c_str(), FALSE)) return true;
            copy_error = GetLastError();
            return false;
        }, 20000)) << "error " << copy_error;
        quick_installation(desktop);
        EXPECT_EQ(registration_command_line(), L"\"" + program + L"\" /Register /Background /update=0001000200030004");
    }
    uninstall_and_compare(before);
}

// A quick installation in English that fails while the program file is held
// open by another process, leaves "Install" and "Cancel", and succeeds when
// retried after the file is closed.
TEST(wizard_installation, english_quick_installation_failed_then_retried) {
    forget_installation();
    std::wstring const folder = default_folder();
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    std::wstring const program = folder + L"\\Lumenix.exe";
    HANDLE held = CreateFileW(program.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    setup_wizard wizard(L"lumenix_install_en");
    ASSERT_TRUE(wizard.started());
    go_to_install_page(wizard);
    std::wstring const failed = wizard.install();
    EXPECT_EQ(failed.rfind(format_text(text(text_installation_failed, english), std::wstring(L"1:")).substr(0, 20), 0),
              0u)
        << std::string(failed.begin(), failed.end());
    EXPECT_EQ(without_access_key(wizard.frame_text(IDOK)), text(text_install, english));
    EXPECT_EQ(without_access_key(wizard.frame_text(IDCANCEL)), text(text_cancel, english));
    EXPECT_TRUE(wizard.frame_button_enabled(IDOK));
    EXPECT_TRUE(wizard.screenshot(L"en_4_failed"));
    EXPECT_FALSE(recorded_language()) << "nothing of the failed run stays";
    EXPECT_FALSE(exists(folder + L"\\Uninstall.exe"));
    CloseHandle(held);

    EXPECT_EQ(wizard.install(), format_text(text(text_click_continue, english), text(text_next, english)));
    EXPECT_TRUE(exists(program));
    EXPECT_TRUE(exists(folder + L"\\Uninstall.ulog"));
    EXPECT_EQ(recorded_language(), english);
    EXPECT_EQ(registration_command_line(), L"\"" + program + L"\" /Register /Background");
    EXPECT_TRUE(exists(shortcut_in(CSIDL_COMMON_PROGRAMS)));
    EXPECT_TRUE(exists(shortcut_in(CSIDL_COMMON_DESKTOPDIRECTORY)));
    finish(wizard, english, L"en");
}

// Over the installed product of the same version: Exit on the start page
// leaves without a question; the folder cannot be changed; the product is
// installed again.
TEST(wizard_installation, reinstallation_over_the_same_version) {
    {
        setup_wizard wizard(L"lumenix_reinstall_exit");
        ASSERT_TRUE(wizard.started());
        EXPECT_EQ(wizard.page_text(IDC_SITUATION),
                  format_text(text(text_already_installed, english), product_full_name()) + L"\n" +
                      text(text_confirm_reinstallation, english));
        wizard.click_then_look(IDCANCEL);
        EXPECT_EQ(wizard.wait_for_exit(), 0) << "no question on the start page";
    }
    setup_wizard wizard(L"lumenix_reinstall");
    ASSERT_TRUE(wizard.started());
    ASSERT_NO_FATAL_FAILURE(go_to_options_page(wizard));
    EXPECT_EQ(wizard.page_text(IDC_FOLDER), default_folder());
    EXPECT_NE(GetWindowLongW(wizard.page_item(IDC_FOLDER), GWL_STYLE) & ES_READONLY, 0);
    EXPECT_FALSE(IsWindowEnabled(wizard.page_item(IDC_BROWSE)));
    EXPECT_TRUE(wizard.screenshot(L"en_3_options_reinstall"));
    wizard.click(IDOK);
    ASSERT_EQ(wizard.page_shown(), IDD_INSTALL);
    EXPECT_EQ(wizard.install(), format_text(text(text_click_continue, english), text(text_next, english)));
    EXPECT_EQ(registration_command_line(), L"\"" + default_folder() + L"\\Lumenix.exe\" /Register /Background");
    finish(wizard, english);
}

// Polish has no texts of its own: the wizard says so in English, stays in
// English, and the installation records Polish.
TEST(wizard_installation, polish_chosen_records_its_language) {
    forget_installation();
    setup_wizard wizard(L"lumenix_install_pl");
    ASSERT_TRUE(wizard.started());
    wizard.choose_language_at(polish_entry);
    HWND const box = wizard.wait_for_message_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(control_text(GetDlgItem(box, 0xFFFF)),
              format_text(text(text_untranslated_language, english), product_name));
    wizard.answer(box, IDOK);
    EXPECT_EQ(without_access_key(wizard.frame_text(IDOK)), text(text_next, english) + L" >");
    go_to_install_page(wizard);
    EXPECT_EQ(wizard.install(), format_text(text(text_click_continue, english), text(text_next, english)));
    EXPECT_EQ(recorded_language(), polish);
    finish(wizard, english);
}

// German chosen on the start page: every text switches, and the
// installation records German.
TEST(wizard_installation, german_chosen_records_its_language) {
    forget_installation();
    scratch_folder logs;
    std::wstring const log = logs / L"setup log.txt";
    setup_wizard wizard(L"lumenix_install_de", L"", L"/LOG=\"" + log + L"\"");
    ASSERT_TRUE(wizard.started());
    wizard.choose_language_at(german_entry);
    EXPECT_TRUE(setup_wizard::wait_until([&] { return without_access_key(wizard.frame_text(IDOK)) == text(text_next, german) + L" >"; }));
    go_to_install_page(wizard);
    EXPECT_EQ(without_access_key(wizard.frame_text(IDOK)), text(text_install, german));
    EXPECT_EQ(wizard.install(), format_text(text(text_click_continue, german), text(text_next, german)));
    EXPECT_EQ(recorded_language(), german);
    // "/LOG=": the log box's text as it grew, then the outcome, with the
    // troubleshooting lines between them.
    EXPECT_EQ(log_text(log), wizard.page_text(IDC_LOG) + text(text_installation_complete, german) + L"\r\n");
    std::wstring const traced = trace_text(log);
    EXPECT_EQ(traced.rfind(L"INFO " + product_full_name() + L" setup program, version 8.2.3.0\r\n"
                                                            L"INFO Command line: ", 0), 0u)
        << kiv::wide_to_utf8(traced);
    EXPECT_NE(traced.find(L"INFO Installer language: de-DE\r\n"), std::wstring::npos);
    EXPECT_NE(traced.find(L"INFO Installation into \"" + program_files() + L"\\Veltrand Works\\Lumenix 8\""),
              std::wstring::npos);
    EXPECT_NE(traced.find(L"\\Lumenix.exe\": "), std::wstring::npos) << "each file with its size and CRC-32";
    EXPECT_NE(traced.find(L"INFO Registration run: "), std::wstring::npos);
    EXPECT_EQ(traced.find(L"FAIL "), std::wstring::npos) << kiv::wide_to_utf8(traced);
    EXPECT_TRUE(wizard.screenshot(L"de_4_installed"));
    finish(wizard, german);
}

// The advanced way into a folder typed relative to Program Files, with the
// desktop shortcut only.
TEST(wizard_installation, advanced_installation_into_a_typed_folder_with_the_desktop_shortcut_only) {
    forget_installation();
    DeleteFileW(shortcut_in(CSIDL_COMMON_PROGRAMS).c_str());
    DeleteFileW(shortcut_in(CSIDL_COMMON_DESKTOPDIRECTORY).c_str());
    setup_wizard wizard(L"lumenix_install_advanced");
    ASSERT_TRUE(wizard.started());
    ASSERT_NO_FATAL_FAILURE(go_to_options_page(wizard));
    wizard.type_into(IDC_FOLDER, L"Apps\\Lumenix");
    wizard.click_page_button(IDC_START_MENU_SHORTCUT);
    wizard.click(IDOK);
    ASSERT_EQ(wizard.page_shown(), IDD_INSTALL);
    EXPECT_EQ(wizard.install(), format_text(text(text_click_continue, english), text(text_next, english)));
    std::wstring const folder = program_files() + L"\\Apps\\Lumenix";
    EXPECT_TRUE(exists(folder + L"\\Lumenix.exe"));
    EXPECT_TRUE(exists(folder + L"\\Uninstall.ulog"));
    EXPECT_FALSE(exists(shortcut_in(CSIDL_COMMON_PROGRAMS)));
    EXPECT_TRUE(exists(shortcut_in(CSIDL_COMMON_DESKTOPDIRECTORY)));
    finish(wizard, english);
}
