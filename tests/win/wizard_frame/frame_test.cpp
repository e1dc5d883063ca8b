// The frame: its layout, remembered size, system menu, page sequence,
// installation runs (with a scripted procedure in place of the real one)
// and leaving.
#include "frame_fixture.h"

#include "install/installation_page.h"
#include "install/installation_rules.h"
#include "product/product.h"
#include "product/text_ids.h"
#include "product/texts.h"
#include "support/screenshot.h"
#include "ui/access_keys.h"
#include "ui/dlg_install.h"
#include "ui/dlg_start.h"
#include "ui/wizard_rules.h"
#include "winsys/registry.h"
#include "winsys/window_helpers.h"

#include <commctrl.h>

#include <cstdint>
#include <vector>

namespace {

RECT client_rect_of(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return r;
}

SIZE outer_size(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return {r.right - r.left, r.bottom - r.top};
}

// Width comes first, as in read_installer_size. The tests compare these numbers directly with
// window pixels, which holds at 96 DPI, where a stored unit is one pixel.
void store_installer_size(std::int32_t width, std::int32_t height) {
    kiv::registry_key key = kiv::create_key(kiv::registry_root::current_user, L"Software\\Veltrand Works");
    std::int32_t const size[2] = {width, height};
    kiv::write_binary(key, L"InstallerSize", size, sizeof size);
}

// On failure `width` and `height` keep what they held, so the result has to be checked before they
// are used.
bool read_installer_size(std::int32_t& width, std::int32_t& height) {
    kiv::registry_key key = kiv::open_key(kiv::registry_root::current_user, L"Software\\Veltrand Works");
    std::int32_t size[2] = {};
    if (!key || !kiv::read_binary(key, L"InstallerSize", size, sizeof size)) return false;
    width = size[0];
    height = size[1];
    return true;
}

// Reads the frame's own copy of the system menu. Separators come back as empty texts and count as
// entries. If the menu cannot be read, the count is -1, the loop does not run and the list stays
// empty.
std::vector<std::wstring> system_menu_texts(HWND frame) {
    HMENU menu = GetSystemMenu(frame, FALSE);
    std::vector<std::wstring> texts;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[256] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
        texts.push_back(text);
    }
    return texts;
}

// What the scripted installation saw and did.
struct scripted_run {
    int runs = 0;
    // Indexed by the run's number: the first run fails and the second succeeds, which gives one
    // test both outcomes.
    bool succeed_on_run[2] = {false, true};
    bool buttons_disabled_during_run = false;
    int nested_runs = 0;
    // Above zero while a run is in progress; a run that starts then is counted in nested_runs.
    int running = 0;
};
// The procedure receives nothing but the page, so its script and its record live here. A test
// assigns a fresh value before it uses them, since the counts outlast a test.
scripted_run script;

// Stands in for the real installation: it records the state of the buttons, writes to the page as
// an installation would, lets disturbing messages in, and then fails or succeeds by the script.
// Its return value decides whether the frame offers a retry or goes on.
bool scripted_installation(installation_page& page) {
    ++script.runs;
    // The old value is tested: 0 for a run started from the page, 1 for a run started from within
    // another.
    if (script.running++) ++script.nested_runs;
    HWND frame = get_main_frame().handle();
    script.buttons_disabled_during_run = !IsWindowEnabled(GetDlgItem(frame, IDOK)) &&
                                         !IsWindowEnabled(GetDlgItem(frame, IDC_BACK)) &&
                                         !IsWindowEnabled(GetDlgItem(frame, IDCANCEL));
    page.show_progress();
    page.set_status(L"Copying File \"Lumenix.exe\"...");
    page.append_log(L"Lumenix.exe\r\n");
    // Enter, Escape and the close box while the procedure runs: nothing
    // starts a second run or ends the wizard.
    PostMessageW(frame, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    PostMessageW(frame, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    PostMessageW(frame, WM_CLOSE, 0, 0);
    // Here the three posted messages are handled, while the run is still in progress. Without this
    // call they would wait until after it and the test would prove nothing.
    page.pump_messages();
    // 995 of 1000 is 99.5 percent; the test expects the bar at 99, so the value is rounded down
    // and does not show 100 before the end.
    page.set_progress(installation_progress_percent(995, 1000));
    // Run 1 gives index 0 and fails, run 2 gives index 1 and succeeds; a third run would be back
    // at index 0 and fail.
    bool const success = script.succeed_on_run[(script.runs - 1) % 2];
    page.set_status(success ? L"done" : L"Installation failed (Error Code 7).");
    --script.running;
    return success;
}

}  // namespace

TEST_F(frame_test, starts_on_the_start_page_with_the_frame_texts_and_buttons) {
    EXPECT_EQ(text_of(frame), installer_long_title());
    // Button texts carry an access key, which is taken out so that they can be compared with the
    // plain text of the string table.
    EXPECT_EQ(without_access_key(item_text(frame, IDOK)), load_text(text_next) + L" >");
    EXPECT_EQ(without_access_key(item_text(frame, IDC_BACK)), L"< " + load_text(text_back));
    EXPECT_EQ(without_access_key(item_text(frame, IDCANCEL)), load_text(text_cancel));
    EXPECT_FALSE(enabled(IDC_BACK));
    EXPECT_TRUE(enabled(IDOK));
    EXPECT_EQ(shown_page(), start_page);
}

TEST_F(frame_test, pages_fill_the_area_beside_the_picture_above_the_separator_with_the_grip_in_the_corner) {
    RECT const client = client_rect_of(frame);
    RECT const picture = window_rect_in_parent(GetDlgItem(frame, IDC_PICTURE_BACKGROUND));
    RECT const separator = window_rect_in_parent(GetDlgItem(frame, IDC_SEPARATOR));
    // Hidden pages are checked as well as the shown one: each must already have the right place
    // when it is switched to.
    for (int index = 0; index < wizard_page_count; ++index) {
        RECT const r = window_rect_in_parent(page(index));
        EXPECT_EQ(r.left, picture.right) << index;
        EXPECT_EQ(r.top, 0) << index;
        EXPECT_EQ(r.right, client.right) << index;
        EXPECT_EQ(r.bottom, separator.top) << index;
    }
    HWND grip = GetDlgItem(frame, IDC_SIZE_GRIP);
    ASSERT_NE(grip, nullptr);
    RECT const g = window_rect_in_parent(grip);
    EXPECT_EQ(g.right, client.right);
    EXPECT_EQ(g.bottom, client.bottom);
    // GW_HWNDNEXT gives the sibling below in the z-order, so null means that there is none.
    EXPECT_EQ(GetWindow(grip, GW_HWNDNEXT), nullptr) << "at the bottom of the z-order";
}

TEST_F(frame_test, resizing_keeps_buttons_in_the_corner_and_stretches_the_pages) {
    SIZE const before = outer_size(frame);
    RECT const next_before = window_rect_in_parent(GetDlgItem(frame, IDOK));
    RECT const status_before = window_rect_in_parent(page_item(0, IDC_STATUS));
    // The install page is hidden at this point but must follow the new size all the same.
    RECT const page_before = window_rect_in_parent(page(3));
    // The borders keep their width, so the client area grows by the same 40 and 20 pixels as the
    // whole window, and these are the offsets expected of the children.
    SetWindowPos(frame, nullptr, 0, 0, before.cx + 40, before.cy + 20, SWP_NOMOVE | SWP_NOZORDER);
    RECT const next_after = window_rect_in_parent(GetDlgItem(frame, IDOK));
    EXPECT_EQ(next_after.left, next_before.left + 40);
    EXPECT_EQ(next_after.top, next_before.top + 20);
    RECT const status_after = window_rect_in_parent(page_item(0, IDC_STATUS));
    EXPECT_EQ(status_after.top, status_before.top + 20);
    EXPECT_EQ(status_after.right, status_before.right + 40);
    RECT const page_after = window_rect_in_parent(page(3));
    EXPECT_EQ(page_after.right, page_before.right + 40);
    EXPECT_EQ(page_after.bottom, page_before.bottom + 20);

    MINMAXINFO limits{};
    SendMessageW(frame, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    // The limit stays at the size the frame opened with, although the frame is larger by now.
    EXPECT_EQ(limits.ptMinTrackSize.x, before.cx);
    EXPECT_EQ(limits.ptMinTrackSize.y, before.cy);
}

TEST_F(frame_test, remembers_its_size_and_never_opens_smaller_than_its_minimum) {
    // SetUp deleted the remembered value, so the frame has opened at its minimum and this size can
    // serve as the reference for the rest of the test.
    SIZE const minimum = outer_size(frame);
    destroy_frame();
    std::int32_t width = 0, height = 0;
    ASSERT_TRUE(read_installer_size(width, height));
    EXPECT_EQ(width, minimum.cx);
    EXPECT_EQ(height, minimum.cy);

    store_installer_size(minimum.cx + 60, minimum.cy + 30);
    create_frame();
    SIZE const larger = outer_size(frame);
    EXPECT_EQ(larger.cx, minimum.cx + 60);
    EXPECT_EQ(larger.cy, minimum.cy + 30);
    destroy_frame();

    // Stored only after the larger frame is gone, because a frame being destroyed writes its own
    // size over the value.
    store_installer_size(10, 10);
    create_frame();
    SIZE const raised = outer_size(frame);
    EXPECT_EQ(raised.cx, minimum.cx);
    EXPECT_EQ(raised.cy, minimum.cy);
    destroy_frame();

    // A value of 7 bytes is no size: the frame opens at its minimum.
    {
        kiv::registry_key key = kiv::create_key(kiv::registry_root::current_user, L"Software\\Veltrand Works");
        // Larger than the minimum on purpose: if the cut-off value were accepted, the frame would
        // open visibly larger than expected.
        std::int32_t const size[2] = {minimum.cx + 60, minimum.cy + 30};
        kiv::write_binary(key, L"InstallerSize", size, 7);
    }
    create_frame();
    SIZE const seven = outer_size(frame);
    EXPECT_EQ(seven.cx, minimum.cx);
    EXPECT_EQ(seven.cy, minimum.cy);
    forget_installer_size();
}

TEST_F(frame_test, the_about_entry_is_added_once_and_rewritten_by_a_language_change) {
    std::vector<std::wstring> const english = system_menu_texts(frame);
    std::wstring const about = about_menu_text(format_text(load_text(text_about), installer_title()), false);
    ASSERT_FALSE(english.empty());
    EXPECT_EQ(english.back(), about);
    // For a missing entry GetMenuState returns all bits set, so this check fails for that case as
    // well as for a separator.
    EXPECT_EQ(GetMenuState(GetSystemMenu(frame, FALSE), IDM_ABOUT, MF_BYCOMMAND) & MF_SEPARATOR, 0u);

    get_start_page().change_language(2);
    std::vector<std::wstring> const german = system_menu_texts(frame);
    // An entry appended by each language change would make the list longer.
    EXPECT_EQ(german.size(), english.size()) << "rewritten in place";
    EXPECT_EQ(german.back(), about_menu_text(format_text(load_text(text_about), installer_title()), false));
    EXPECT_NE(german.back(), english.back());

    get_start_page().change_language(21);
    std::wstring const arabic = system_menu_texts(frame).back();
    // In Arabic the dots lead the text, and the entry has no access key.
    EXPECT_EQ(arabic.substr(0, 3), L"...");
    EXPECT_EQ(arabic.find(L'&'), std::wstring::npos);
}

// reset_session leaves advanced_mode off, so the frame goes from page 1 straight to page 3, and
// Back must take the same way in reverse.
TEST_F(frame_test, quick_installation_skips_the_options_page_both_ways) {
    click(IDOK);
    EXPECT_EQ(shown_page(), mode_page);
    EXPECT_TRUE(enabled(IDC_BACK));
    click(IDOK);
    EXPECT_EQ(shown_page(), install_page);
    EXPECT_EQ(without_access_key(item_text(frame, IDOK)), load_text(text_install));
    click(IDC_BACK);
    EXPECT_EQ(shown_page(), mode_page);
    click(IDC_BACK);
    EXPECT_EQ(shown_page(), start_page);
    EXPECT_FALSE(enabled(IDC_BACK));
}

TEST_F(frame_test, advanced_installation_shows_the_options_and_the_summary_follows_the_choices) {
    click(IDOK);
    // BM_CLICK changes the button's state and makes it notify its page, as a real click does; a
    // WM_COMMAND alone would leave the state as it was.
    SendMessageW(page_item(1, IDC_ADVANCED), BM_CLICK, 0, 0);
    EXPECT_TRUE(get_session().advanced_mode);
    click(IDOK);
    EXPECT_EQ(shown_page(), options_page);
    // Both shortcuts start chosen in reset_session, so one click each turns them off.
    SendMessageW(page_item(2, IDC_START_MENU_SHORTCUT), BM_CLICK, 0, 0);
    SendMessageW(page_item(2, IDC_DESKTOP_SHORTCUT), BM_CLICK, 0, 0);
    EXPECT_FALSE(get_session().start_menu_shortcut);
    EXPECT_FALSE(get_session().desktop_shortcut);
    click(IDOK);
    EXPECT_EQ(shown_page(), install_page);
    std::wstring const three_lines =
        format_text(load_text(text_installation_of), product_full_name()) + L"\r\n" +
        summary_heading(load_text(text_installation_options)) + L"\r\n" +
        format_text(load_text(text_summary_folder), get_session().install_folder) + L"\r\n";
    EXPECT_EQ(item_text(page(3), IDC_LOG), three_lines) << "no shortcut chosen, no shortcut line";

    click(IDC_BACK);
    EXPECT_EQ(shown_page(), options_page);
    // Only the desktop shortcut is chosen again. The log must then hold three lines and one more;
    // a summary appended to the old one would hold seven.
    SendMessageW(page_item(2, IDC_DESKTOP_SHORTCUT), BM_CLICK, 0, 0);
    click(IDOK);
    EXPECT_EQ(item_text(page(3), IDC_LOG), three_lines + load_text(text_summary_desktop) + L"\r\n")
        << "written again on every entry";
}

TEST_F(frame_test, a_failed_run_can_be_retried_and_a_successful_one_leads_to_the_end_page) {
    script = {};
    // The procedure must be in place before the third click, which starts the installation.
    set_installation_procedure(scripted_installation);
    click(IDOK);
    click(IDOK);
    // Fatal, because the next click starts a run only on this page; anywhere else the checks that
    // follow would have no meaning.
    ASSERT_EQ(shown_page(), install_page);
    EXPECT_FALSE(IsWindowVisible(page_item(3, IDC_PROGRESS))) << "hidden until the installation starts";

    // The click is sent, so it returns only when the whole run is over and its record can be read
    // at once.
    click(IDOK);
    EXPECT_EQ(script.runs, 1);
    EXPECT_TRUE(script.buttons_disabled_during_run);
    EXPECT_EQ(script.nested_runs, 0) << "Enter during the run started nothing";
    EXPECT_TRUE(IsWindowVisible(frame)) << "Escape and the close box during the run ended nothing";
    EXPECT_FALSE(get_session().installation_done);
    EXPECT_EQ(without_access_key(item_text(frame, IDOK)), load_text(text_install));
    EXPECT_EQ(without_access_key(item_text(frame, IDCANCEL)), load_text(text_cancel));
    EXPECT_TRUE(enabled(IDC_BACK)) << "the rollback has undone the run: another choice can be made";
    EXPECT_TRUE(enabled(IDOK));
    EXPECT_TRUE(enabled(IDCANCEL));
    EXPECT_EQ(item_text(page(3), IDC_STATUS), L"Installation failed (Error Code 7).");
    EXPECT_TRUE(IsWindowVisible(page_item(3, IDC_PROGRESS)));
    EXPECT_EQ(SendMessageW(page_item(3, IDC_PROGRESS), PBM_GETPOS, 0, 0), 99);
    std::wstring const log = item_text(page(3), IDC_LOG);
    // 13 characters are the 11 of the file name and the line end of two.
    EXPECT_EQ(log.substr(log.size() - 13), L"Lumenix.exe\r\n") << "log lines follow the summary";

    click(IDOK);
    EXPECT_EQ(script.runs, 2);
    EXPECT_TRUE(get_session().installation_done);
    EXPECT_EQ(without_access_key(item_text(frame, IDOK)), load_text(text_next) + L" >");
    EXPECT_EQ(without_access_key(item_text(frame, IDCANCEL)), load_text(text_exit));
    EXPECT_FALSE(enabled(IDC_BACK));
    // The button was disabled during the run, and the user must be able to go on with the
    // keyboard.
    EXPECT_EQ(GetFocus(), GetDlgItem(frame, IDOK));

    click(IDOK);
    EXPECT_EQ(shown_page(), end_page);
    EXPECT_EQ(item_text(page(4), IDC_RESULT), load_text(text_installation_complete));
    EXPECT_EQ(item_text(page(4), IDC_STATUS), format_text(load_text(text_click_exit), load_text(text_exit)));
    EXPECT_TRUE(enabled(IDC_BACK));
    EXPECT_FALSE(enabled(IDOK));
    // The low word is the id of the default button; the high word only says that there is one.
    // With Next disabled, Enter has to reach the exit button.
    EXPECT_EQ(LOWORD(SendMessageW(frame, DM_GETDEFID, 0, 0)), IDCANCEL);
    // Painted before the screen is read (no message loop runs here).
    RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_TRUE(save_screenshot(frame, L"en_5_end"));
    click(IDC_BACK);
    EXPECT_EQ(shown_page(), install_page);
    EXPECT_FALSE(enabled(IDC_BACK));
    // installation_done stays set, so Next leads on to the end page. A third run would fail by the
    // script and stay on this one.
    click(IDOK);
    EXPECT_EQ(shown_page(), end_page);

    // The answer prepared is No, so a box shown by mistake would also keep the wizard open and
    // fail the second check.
    answered_box const box = answer_box(IDNO, [&] { click(IDCANCEL); });
    EXPECT_FALSE(box.shown) << "nothing to confirm after the installation";
    EXPECT_FALSE(IsWindowVisible(frame)) << "the wizard ended";
    // SetUp and TearDown do not touch the procedure, so without this line the script would stay in
    // place for later tests.
    set_installation_procedure(nullptr);
}

TEST_F(frame_test, leaving_before_the_installation_asks_and_no_stays) {
    click(IDOK);
    answered_box const no = answer_box(IDNO, [&] { click(IDCANCEL); });
    EXPECT_TRUE(no.shown);
    EXPECT_EQ(no.caption, installer_long_title());
    EXPECT_EQ(no.text, load_text(text_confirm_exit));
    EXPECT_TRUE(IsWindowVisible(frame));
    EXPECT_EQ(shown_page(), mode_page);
    // The same frame is asked a second time, which shows that a No leaves the wizard fully usable.
    answered_box const yes = answer_box(IDYES, [&] { click(IDCANCEL); });
    EXPECT_TRUE(yes.shown);
    EXPECT_FALSE(IsWindowVisible(frame));
}

class installed_product : public frame_test {
protected:
    // Empty, so that no frame is made for a first installation before the test has described the
    // installed product. Each test calls start_with first; the inherited TearDown still cleans up.
    void SetUp() override {}
    void start_with(std::int32_t state, std::wstring const& version) {
        reset_session();
        forget_installer_size();
        // Set after reset_session, which would clear it, and before create_frame, since the start
        // page takes its texts from the session. installed_version stays 0; only the state and the
        // text vary.
        get_session().installed_state = state;
        get_session().installed_version_text = version;
        create_frame();
    }
};

TEST_F(installed_product, a_newer_version_only_lets_the_user_leave) {
    start_with(newer_installed, L"Lumenix 9.0");
    HWND start = page(0);
    EXPECT_EQ(item_text(start, IDC_SITUATION),
              format_text(load_text(text_installation_of), product_full_name()) + L"\n" +
                  format_text(load_text(text_newer_installed), std::wstring(L"Lumenix 9.0")));
    EXPECT_EQ(item_text(start, IDC_STATUS), format_text(load_text(text_click_exit), load_text(text_cancel)));
    EXPECT_FALSE(enabled(IDOK));
    // The message reaches the frame although the button is disabled, so the frame has to check the
    // button's state itself.
    click(IDOK);
    EXPECT_EQ(shown_page(), start_page) << "Enter does not pass the disabled Next button";
    answered_box const box = answer_box(IDNO, [&] { click(IDCANCEL); });
    EXPECT_FALSE(box.shown);
    EXPECT_FALSE(IsWindowVisible(frame));
}

TEST_F(installed_product, a_reinstallation_asks_only_after_the_start_page) {
    start_with(same_installed, L"");
    EXPECT_EQ(item_text(page(0), IDC_SITUATION), format_text(load_text(text_already_installed), product_full_name()) +
                                                       L"\n" + load_text(text_confirm_reinstallation));
    EXPECT_EQ(item_text(page(0), IDC_STATUS),
              format_text(load_text(text_click_continue_or_exit), load_text(text_next), load_text(text_cancel)));
    click(IDOK);
    // Answered with No, so the frame stays on the mode page and the test can go back from there.
    EXPECT_TRUE(answer_box(IDNO, [&] { click(IDCANCEL); }).shown) << "asked on the mode page";
    click(IDC_BACK);
    EXPECT_FALSE(answer_box(IDNO, [&] { click(IDCANCEL); }).shown) << "not asked on the start page";
    // False for a hidden window and for a destroyed one, so the check holds however the frame ends
    // itself.
    EXPECT_FALSE(IsWindowVisible(frame));
}

TEST_F(installed_product, an_update_names_both_versions_and_keeps_the_folder) {
    start_with(older_installed, L"Lumenix 8.1");
    EXPECT_EQ(item_text(page(0), IDC_SITUATION),
              format_text(load_text(text_update_from_to), std::wstring(L"Lumenix 8.1"), product_full_name()));
    // The options page exists from the frame's creation, so it can be examined without going to
    // it.
    HWND options = page(2);
    // The folder field is read-only and not disabled, which keeps its text selectable, while the
    // browse button and the label are disabled.
    EXPECT_NE(GetWindowLongW(GetDlgItem(options, IDC_FOLDER), GWL_STYLE) & ES_READONLY, 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(options, IDC_BROWSE)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(options, IDC_FOLDER_LABEL)));
    EXPECT_EQ(item_text(options, IDC_FOLDER), get_session().install_folder);
}
