// LumenixSetup.exe driven through its wizard as a user would, one started
// program per scenario (each start costs seconds here). The expected texts
// come from the program's own string tables, in the language the wizard
// should show. Screenshots of the pages land in build/win32/screenshots.
#include "setup_wizard.h"

#include "product/product.h"
#include "product/product_path.h"
#include "product/shared_objects.h"
#include "product/text_ids.h"
#include "product/texts.h"
#include "support/process_windows.h"
#include "support/setup_module.h"
#include "support/test_paths.h"
#include "text/version_info.h"
#include "ui/access_keys.h"
#include "ui/wizard_rules.h"
#include "window_kit/dpi.h"
#include "language/current_error_text.h"
#include "winsys/named_objects.h"

#include "winsys/known_folders.h"
#include "winsys/utf8_text.h"

#include <gtest/gtest.h>

#include <shlobj.h>

namespace {

constexpr int english = 1, german = 2, polish = 15, arabic = 21;
// Positions in the start page's language list.
constexpr int english_entry = 1, german_entry = 2, polish_entry = 7, arabic_entry = 20;

std::wstring text(unsigned id, int language) { return load_text(id, language, setup_module()); }

std::wstring long_title(int language) { return text(text_installer, language) + L" \u2013 " + product_full_name(); }

std::wstring program_files() { return known_folder(FOLDERID_ProgramFiles); }

bool mirrored(HWND window) { return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0; }

// A display scale for the user, which Wine takes for every program started
// afterwards; the earlier scale back at the end.
class display_scale_setting {
public:
    explicit display_scale_setting(DWORD dpi) {
        RegSetKeyValueW(HKEY_CURRENT_USER, key, value, REG_DWORD, &dpi, sizeof dpi);
    }
    ~display_scale_setting() { RegDeleteKeyValueW(HKEY_CURRENT_USER, key, value); }
    display_scale_setting(display_scale_setting const&) = delete;
    display_scale_setting& operator=(display_scale_setting const&) = delete;

private:
    static constexpr wchar_t const* key = L"Control Panel\\Desktop";
    static constexpr wchar_t const* value = L"LogPixels";
};

// Screenshots of the start, options and install pages (the advanced
// installation's way) under screenshots/<prefix>_..., back on the start page
// at the end.
void screenshots_of_the_pages(setup_wizard& wizard, std::wstring const& prefix) {
    ASSERT_EQ(wizard.page_shown(), IDD_START);
    EXPECT_TRUE(wizard.screenshot(prefix + L"_1_start"));
    wizard.click(IDOK);
    wizard.click_page_button(IDC_ADVANCED);
    wizard.click(IDOK);
    ASSERT_EQ(wizard.page_shown(), IDD_OPTIONS);
    EXPECT_TRUE(wizard.screenshot(prefix + L"_3_options"));
    wizard.click(IDOK);
    ASSERT_EQ(wizard.page_shown(), IDD_INSTALL);
    EXPECT_TRUE(wizard.screenshot(prefix + L"_4_install"));
    for (int back = 0; back < 3; ++back) wizard.click(IDC_BACK);
    EXPECT_EQ(wizard.page_shown(), IDD_START);
}

// The texts of the frame and of the start page in `language` for a first
// installation.
void expect_start_page_in(setup_wizard& wizard, int language) {
    ASSERT_EQ(wizard.page_shown(), IDD_START);
    EXPECT_EQ(wizard.frame_text(0), long_title(language));
    EXPECT_EQ(without_access_key(wizard.frame_text(IDOK)), text(text_next, language) + L" >");
    EXPECT_EQ(without_access_key(wizard.frame_text(IDC_BACK)), L"< " + text(text_back, language));
    EXPECT_EQ(without_access_key(wizard.frame_text(IDCANCEL)), text(text_cancel, language));
    EXPECT_EQ(without_access_key(wizard.page_text(IDC_LANGUAGE_LABEL)), text(text_select_language, language));
    EXPECT_EQ(wizard.page_text(IDC_COPYRIGHT), format_text(text(text_copyright, language), product_full_name()));
    EXPECT_EQ(wizard.page_text(IDC_SITUATION), format_text(text(text_installation_of, language), product_full_name()));
    EXPECT_EQ(wizard.page_text(IDC_STATUS),
              format_text(text(text_click_continue, language), text(text_next, language)));
}

std::wstring summary(int language, std::wstring const& folder, bool start_menu, bool desktop) {
    std::wstring expected = format_text(text(text_installation_of, language), product_full_name()) + L"\r\n" +
                            summary_heading(text(text_installation_options, language)) + L"\r\n" +
                            format_text(text(text_summary_folder, language), folder) + L"\r\n";
    if (start_menu) expected += text(text_summary_start_menu, language) + L"\r\n";
    if (desktop) expected += text(text_summary_desktop, language) + L"\r\n";
    return expected;
}

}  // namespace

// Quick path, back, advanced path with a typed folder and one shortcut, the
// About box, and leaving before the installation: No stays, Yes ends.
TEST(wizard, english_pages_quick_and_advanced_paths_and_exit_confirmation) {
    setup_wizard wizard(L"lumenix_english");
    ASSERT_TRUE(wizard.started());
    expect_start_page_in(wizard, english);
    EXPECT_EQ(wizard.language_list_selection(), english_entry);
    EXPECT_FALSE(wizard.frame_button_enabled(IDC_BACK));
    EXPECT_TRUE(wizard.frame_button_enabled(IDOK));
    EXPECT_TRUE(wizard.screenshot(L"en_1_start"));

    wizard.click(IDOK);
    ASSERT_EQ(wizard.page_shown(), IDD_MODE);
    EXPECT_EQ(wizard.page_text(IDC_MODE_GROUP), text(text_installation_method, english));
    EXPECT_EQ(without_access_key(wizard.page_text(IDC_QUICK)), text(text_quick_installation, english));
    EXPECT_EQ(without_access_key(wizard.page_text(IDC_ADVANCED)), text(text_advanced_installation, english));
    EXPECT_EQ(SendMessageW(wizard.page_item(IDC_QUICK), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(wizard.frame_button_enabled(IDC_BACK));
    EXPECT_TRUE(wizard.screenshot(L"en_2_mode"));

    // Quick: straight to the install page, and back to the mode page.
    wizard.click(IDOK);
    ASSERT_EQ(wizard.page_shown(), IDD_INSTALL);
    // The folder that start-up chose, as the (hidden) options page shows it.
    std::wstring const folder = control_text(GetDlgItem(wizard.page_window(IDD_OPTIONS), IDC_FOLDER));
    EXPECT_EQ(wizard.page_text(IDC_LOG), summary(english, folder, true, true));
    EXPECT_EQ(without_access_key(wizard.frame_text(IDOK)), text(text_install, english));
    EXPECT_EQ(wizard.page_text(IDC_STATUS), format_text(text(text_click_install, english), text(text_install, english)));
    EXPECT_FALSE(IsWindowVisible(wizard.page_item(IDC_PROGRESS)));
    EXPECT_TRUE(wizard.screenshot(L"en_4_install"));
    wizard.click(IDC_BACK);
    ASSERT_EQ(wizard.page_shown(), IDD_MODE);

    // Advanced: the options page, a relative folder typed, one shortcut.
    wizard.click_page_button(IDC_ADVANCED);
    wizard.click(IDOK);
    ASSERT_EQ(wizard.page_shown(), IDD_OPTIONS);
    EXPECT_EQ(wizard.page_text(IDC_FOLDER_GROUP), text(text_folder_selection, english));
    EXPECT_EQ(without_access_key(wizard.page_text(IDC_FOLDER_LABEL)), format_text(text(text_select_folder, english), product_name));
    EXPECT_EQ(without_access_key(wizard.page_text(IDC_BROWSE)), text(text_browse, english));
    EXPECT_EQ(SendMessageW(wizard.page_item(IDC_START_MENU_SHORTCUT), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(wizard.page_item(IDC_DESKTOP_SHORTCUT), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(IsWindowEnabled(wizard.page_item(IDC_BROWSE)));
    wizard.type_into(IDC_FOLDER, L"Apps/./Old\\..\\Lumenix");
    wizard.click_page_button(IDC_START_MENU_SHORTCUT);
    EXPECT_TRUE(wizard.screenshot(L"en_3_options"));
    wizard.click(IDOK);
    ASSERT_EQ(wizard.page_shown(), IDD_INSTALL);
    EXPECT_EQ(wizard.page_text(IDC_LOG), summary(english, program_files() + L"\\Apps\\Lumenix", false, true));
    wizard.click(IDC_BACK);
    EXPECT_EQ(wizard.page_shown(), IDD_OPTIONS) << "the advanced installation goes back to the options";
    EXPECT_EQ(wizard.page_text(IDC_FOLDER), L"Apps/./Old\\..\\Lumenix") << "what the user typed stays as typed";
    wizard.click(IDOK);

    // The About box from the system menu.
    PostMessageW(wizard.frame(), WM_SYSCOMMAND, IDM_ABOUT, 0);
    HWND about = wizard.wait_for_owned_dialog();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(GetDlgItem(about, 0xFFFF), nullptr) << "the About box, not a message box";
    EXPECT_EQ(control_text(about), format_text(text(text_about, english), text(text_installer, english)));
    EXPECT_FALSE(control_text(GetDlgItem(about, IDC_ABOUT_VERSION)).empty());
    EXPECT_FALSE(control_text(GetDlgItem(about, IDC_ABOUT_COPYRIGHT)).empty());
    EXPECT_EQ(without_access_key(control_text(GetDlgItem(about, IDOK))), text(text_ok, english));
    EXPECT_NE(access_key_of(control_text(GetDlgItem(about, IDOK))), 0) << "OK has an access key";
    EXPECT_TRUE(wizard.screenshot(L"en_about", about));
    wizard.answer(about, IDOK);

    // Leaving before the installation asks; No stays on the page.
    wizard.click_then_look(IDCANCEL);
    HWND box = wizard.wait_for_message_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(control_text(box), long_title(english));
    EXPECT_EQ(control_text(GetDlgItem(box, 0xFFFF)), text(text_confirm_exit, english));
    EXPECT_TRUE(wizard.screenshot(L"en_exit_question", box));
    wizard.answer(box, IDNO);
    EXPECT_EQ(wizard.page_shown(), IDD_INSTALL);
    EXPECT_TRUE(IsWindow(wizard.frame()));
    wizard.click_then_look(IDCANCEL);
    box = wizard.wait_for_message_box();
    ASSERT_NE(box, nullptr);
    wizard.answer(box, IDYES);
    EXPECT_EQ(wizard.wait_for_exit(), 0);
}

// German walked to with the keyboard changes nothing until Enter settles it,
// then switches every text; Polish, which has no
// texts of its own, is announced in English and leaves the texts English;
// German again says nothing; Arabic as a right-to-left language.
TEST(wizard, languages_chosen_on_the_start_page) {
    setup_wizard wizard(L"lumenix_languages");
    ASSERT_TRUE(wizard.started());
    ASSERT_EQ(wizard.language_list_selection(), english_entry);

    wizard.press_in_language_list(VK_DOWN);
    EXPECT_EQ(wizard.language_list_selection(), german_entry);
    EXPECT_EQ(wizard.frame_text(0), long_title(english)) << "a step of the arrow keys changes nothing";
    wizard.press_in_language_list(VK_RETURN);
    EXPECT_TRUE(setup_wizard::wait_until([&] { return wizard.frame_text(0) == long_title(german); }));
    EXPECT_EQ(wizard.page_shown(), IDD_START) << "Enter settled the language and stayed";
    EXPECT_EQ(wizard.language_list_selection(), german_entry);
    expect_start_page_in(wizard, german);
    EXPECT_EQ(wizard.wait_for_message_box(1000), nullptr) << "German has texts of its own";
    EXPECT_TRUE(wizard.screenshot(L"de_1_start"));
    wizard.click(IDOK);
    EXPECT_EQ(wizard.page_text(IDC_MODE_GROUP), text(text_installation_method, german));
    EXPECT_EQ(wizard.page_text(IDC_STATUS), format_text(text(text_click_continue, german), text(text_next, german)));
    wizard.click(IDOK);
    ASSERT_EQ(wizard.page_shown(), IDD_INSTALL);
    EXPECT_EQ(without_access_key(wizard.frame_text(IDOK)), text(text_install, german));
    EXPECT_EQ(wizard.page_text(IDC_STATUS), format_text(text(text_click_install, german), text(text_install, german)));
    EXPECT_TRUE(wizard.screenshot(L"de_4_install"));
    wizard.click(IDC_BACK);
    wizard.click(IDC_BACK);
    ASSERT_EQ(wizard.page_shown(), IDD_START);

    wizard.choose_language_at(polish_entry);
    HWND box = wizard.wait_for_message_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(control_text(box), long_title(english));
    EXPECT_EQ(control_text(GetDlgItem(box, 0xFFFF)), format_text(text(text_untranslated_language, english), product_name));
    EXPECT_EQ(text(text_untranslated_language, polish), text(text_untranslated_language, english));
    wizard.answer(box, IDOK);
    expect_start_page_in(wizard, english);
    EXPECT_EQ(wizard.language_list_selection(), polish_entry);

    wizard.choose_language_at(german_entry);
    EXPECT_TRUE(setup_wizard::wait_until([&] { return wizard.frame_text(0) == long_title(german); }));
    EXPECT_EQ(wizard.wait_for_message_box(1000), nullptr);
    expect_start_page_in(wizard, german);

    wizard.choose_language_at(arabic_entry);
    EXPECT_TRUE(setup_wizard::wait_until([&] { return wizard.frame_text(0) == long_title(arabic); }));
    expect_start_page_in(wizard, arabic);
    EXPECT_TRUE(mirrored(wizard.frame())) << "Arabic reads from the right";
    EXPECT_TRUE(mirrored(wizard.page()));
    PostMessageW(wizard.frame(), WM_SYSCOMMAND, IDM_ABOUT, 0);
    HWND about = wizard.wait_for_owned_dialog();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(mirrored(about));
    EXPECT_TRUE(wizard.screenshot(L"ar_about", about));
    wizard.answer(about, IDOK);
    screenshots_of_the_pages(wizard, L"ar");
    wizard.click(IDOK);
    wizard.click(IDOK);
    wizard.click(IDOK);
    ASSERT_EQ(wizard.page_shown(), IDD_INSTALL);
    EXPECT_EQ(wizard.page_text(IDC_STATUS), format_text(text(text_click_install, arabic), text(text_install, arabic)));

    wizard.click_then_look(IDCANCEL);
    box = wizard.wait_for_message_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(control_text(GetDlgItem(box, 0xFFFF)), text(text_confirm_exit, arabic));
    EXPECT_TRUE(wizard.screenshot(L"ar_exit_question", box));
    wizard.answer(box, IDYES);
    EXPECT_EQ(wizard.wait_for_exit(), 0);
}

// At a display scale of 150 percent the wizard is drawn for it, in English
// and, mirrored, in Arabic.
TEST(wizard, pages_at_150_percent_in_english_and_arabic) {
    display_scale_setting const at_150_percent(144);
    setup_wizard wizard(L"lumenix_150_percent");
    ASSERT_TRUE(wizard.started());
    EXPECT_EQ(kiv::window_dpi(wizard.frame()), 144u);
    EXPECT_FALSE(mirrored(wizard.frame()));
    screenshots_of_the_pages(wizard, L"en_144");
    wizard.choose_language_at(arabic_entry);
    EXPECT_TRUE(setup_wizard::wait_until([&] { return wizard.frame_text(0) == long_title(arabic); }));
    EXPECT_TRUE(mirrored(wizard.frame()));
    screenshots_of_the_pages(wizard, L"ar_144");
    wizard.click_then_look(IDCANCEL);
    if (HWND question = wizard.wait_for_message_box()) wizard.answer(question, IDYES);
    EXPECT_EQ(wizard.wait_for_exit(), 0);
}

// A newer version of the product is installed: the start page says so, Next
// stays disabled and Exit leaves at once.
TEST(wizard, a_newer_installed_version_leaves_only_exit) {
    std::wstring const newer = fixture_path(L"version_build_flags.exe");  // version 9.0.1.2
    kiv::record_product_path(newer);
    setup_wizard wizard(L"lumenix_newer");
    ASSERT_TRUE(wizard.started());
    EXPECT_EQ(wizard.page_text(IDC_SITUATION),
              format_text(text(text_installation_of, english), product_full_name()) + L"\n" +
                  format_text(text(text_newer_installed, english),
                              kiv::version_info::from_file(newer).display_label(MAKELCID(0x0409, SORT_DEFAULT))));
    EXPECT_EQ(wizard.page_text(IDC_STATUS), format_text(text(text_click_exit, english), text(text_cancel, english)));
    EXPECT_FALSE(wizard.frame_button_enabled(IDOK));
    EXPECT_TRUE(wizard.screenshot(L"en_newer_installed"));
    wizard.click_then_look(IDCANCEL);
    EXPECT_EQ(wizard.wait_for_exit(), 0) << "no question before leaving";
    kiv::forget_product_path();  // the tests after this one install nothing newer
}

// The product runs when the setup program starts: it asks to close it,
// again after Retry while it still runs, and ends with exit code 0 on Cancel.
TEST(wizard, the_running_product_is_asked_to_close_and_cancel_ends) {
    // This test holds a unit of the product's instance semaphore, as a
    // running copy of the product does (the application id is "Lumenix8").
    kiv::instance_counter running_product(instance_semaphore_name(L"Lumenix8"));
    ASSERT_EQ(running_product.count(), 1u);
    setup_wizard wizard(L"lumenix_running");
    EXPECT_FALSE(wizard.started());
    for (int button : {IDRETRY, IDCANCEL}) {
        HWND const box = wizard.start_up_box();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(control_text(GetDlgItem(box, 0xFFFF)), format_text(text(text_close_product, english), product_name));
        EXPECT_EQ(control_text(box), long_title(english));
        if (button == IDRETRY) EXPECT_TRUE(wizard.screenshot(L"en_product_running", box));
        wizard.answer(box, button);
        if (button == IDRETRY) setup_wizard::wait_until([&] { return wizard.start_up_box() != nullptr; });
    }
    EXPECT_EQ(wizard.wait_for_exit(), 0);
}

// A second setup program started while the first shows its wizard says that
// another one runs and ends; the first goes on.
TEST(wizard, a_second_setup_program_ends_after_the_busy_message) {
    setup_wizard wizard(L"lumenix_second");
    ASSERT_TRUE(wizard.started());
    std::wstring command = L"\"" + setup_program_path() + L"\"";
    std::wstring desktop = wizard.desktop_name();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.lpDesktop = desktop.data();
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &started));
    CloseHandle(started.hThread);
    kiv::kernel_handle second(started.hProcess);
    HWND box = nullptr;
    EXPECT_TRUE(setup_wizard::wait_until([&] { return (box = find_process_dialog(started.dwProcessId)) != nullptr; }));
    if (box) {
        EXPECT_EQ(message_box_text(box), error_text(ERROR_BUSY));
        press_button(box, IDOK);
    }
    DWORD code = 1;
    if (WaitForSingleObject(second.get(), 30000) != WAIT_OBJECT_0) TerminateProcess(second.get(), 1);
    GetExitCodeProcess(second.get(), &code);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(wizard.page_shown(), IDD_START) << "the first setup program goes on";
    wizard.click_then_look(IDCANCEL);
    if (HWND question = wizard.wait_for_message_box()) wizard.answer(question, IDYES);
    EXPECT_EQ(wizard.wait_for_exit(), 0);
}

// A /LOG= file that cannot be written does not stop the wizard: its summary
// in the log box says so, in the user's language.
TEST(wizard, a_log_file_that_cannot_be_written_is_named_in_the_log_box) {
    std::wstring const log = L"C:\\no such folder\\setup.log";
    setup_wizard wizard(L"lumenix_log_refused", L"", L"/LOG=\"" + log + L"\"");
    ASSERT_TRUE(wizard.started());
    wizard.click(IDOK);
    ASSERT_EQ(wizard.page_shown(), IDD_MODE);
    wizard.click(IDOK);
    ASSERT_EQ(wizard.page_shown(), IDD_INSTALL);
    std::wstring const notice = text(text_log_file_unwritable, english);
    std::wstring const start = format_text(notice.substr(0, notice.find(L"{1}")), log);
    std::wstring const end = notice.substr(notice.find(L"{1}") + 3) + L"\r\n";
    std::wstring const shown = wizard.page_text(IDC_LOG);
    std::size_t const at = shown.find(start);
    ASSERT_NE(at, std::wstring::npos) << kiv::wide_to_utf8(shown);
    EXPECT_TRUE(shown.ends_with(end)) << kiv::wide_to_utf8(shown);
    EXPECT_GT(shown.size() - end.size(), at + start.size()) << "the reason in between";
    wizard.click_then_look(IDCANCEL);
    if (HWND question = wizard.wait_for_message_box()) wizard.answer(question, IDYES);
    EXPECT_EQ(wizard.wait_for_exit(), 0);
}
