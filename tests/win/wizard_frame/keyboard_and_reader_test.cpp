// What a person who uses the keyboard or a screen reader meets in the frame:
// the dialog keys out of the log box, the exit question, the language list
// walked with the arrow keys, access keys in every language, where the
// focus goes, the names and events a screen reader reads, status lines that
// wrap instead of being cut.
#include "frame_fixture.h"

#include "install/installation_page.h"
#include "product/languages.h"
#include "product/text_ids.h"
#include "product/texts.h"
#include "support/screenshot.h"
#include "ui/access_keys.h"
#include "ui/dlg_install.h"
#include "ui/dlg_start.h"
#include "ui/wizard_rules.h"
#include "window_kit/accessible_controls.h"
#include "language/language.h"

#include <commctrl.h>

#include <set>
#include <utility>
#include <vector>

namespace {

constexpr int english = 1, german = 2, polish = 15;
// Positions in the language list.
constexpr int english_entry = 1, german_entry = 2, polish_entry = 7;

HWND inner_combo(HWND list) { return reinterpret_cast<HWND>(SendMessageW(list, CBEM_GETCOMBOCONTROL, 0, 0)); }

// What the scripted installation saw.
struct observed_run {
    int runs = 0;
    HWND focus_during_run = nullptr;
};
observed_run observed;

bool observing_installation(installation_page& page) {
    ++observed.runs;
    observed.focus_during_run = GetFocus();
    page.show_progress();
    page.set_status(L"Copying File \"Lumenix.exe\"...");
    page.set_progress(40);
    page.set_progress(40);  // unchanged: no event
    page.set_progress(100);
    page.set_status(L"done");
    return true;
}

std::vector<std::pair<DWORD, HWND>> heard_events;
void hear(DWORD event, HWND window) { heard_events.emplace_back(event, window); }

// The controls of each page that carry an access key.
std::vector<int> keyed_controls(int page_index) {
    switch (page_index) {
    case start_page: return {IDC_LANGUAGE_LABEL};
    case mode_page: return {IDC_QUICK, IDC_ADVANCED};
    case options_page: return {IDC_FOLDER_LABEL, IDC_BROWSE, IDC_START_MENU_SHORTCUT, IDC_DESKTOP_SHORTCUT};
    default: return {};
    }
}

}  // namespace

TEST_F(frame_test, the_log_box_keeps_the_arrows_and_leaves_the_dialog_keys_to_the_frame) {
    HWND const log = page_item(install_page, IDC_LOG);
    for (WPARAM key : {VK_TAB, VK_RETURN, VK_ESCAPE, VK_DOWN}) {
        MSG message{log, WM_KEYDOWN, key, 1, 0, {}};
        auto const code = SendMessageW(log, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(&message));
        EXPECT_EQ(code & (DLGC_WANTALLKEYS | DLGC_WANTTAB), 0) << "key " << key << " goes to the dialog manager";
        EXPECT_NE(code & DLGC_WANTARROWS, 0) << "the arrows scroll the log";
    }
}

TEST_F(frame_test, tab_enter_and_escape_act_from_inside_the_log_box) {
    set_installation_procedure(observing_installation);
    observed = {};
    click(IDOK);
    click(IDOK);
    ASSERT_EQ(shown_page(), install_page);
    HWND const log = page_item(install_page, IDC_LOG);
    ASSERT_EQ(GetFocus(), log) << "the shown page's first control has the focus";
    auto press = [&](WPARAM key) {
        MSG message{log, WM_KEYDOWN, key, 1, 0, {}};
        return IsDialogMessageW(frame, &message);
    };

    EXPECT_TRUE(press(VK_TAB));
    EXPECT_NE(GetFocus(), log) << "Tab left the log box";
    EXPECT_EQ(GetParent(GetFocus()), frame) << "for a button of the frame";

    SetFocus(log);
    answered_box const question = answer_box(IDNO, [&] { EXPECT_TRUE(press(VK_ESCAPE)); });
    EXPECT_TRUE(question.shown) << "Escape asks the exit question";
    EXPECT_TRUE(IsWindowVisible(frame));

    SetFocus(log);
    EXPECT_TRUE(press(VK_RETURN));
    EXPECT_EQ(observed.runs, 1) << "Enter pressed Install";
    set_installation_procedure(nullptr);
}

TEST_F(frame_test, only_yes_on_the_exit_question_ends_the_wizard) {
    click(IDOK);
    // IDCANCEL is what Escape and the box's close button answer.
    for (int answer : {IDNO, IDCANCEL}) {
        answered_box const box = answer_box(answer, [&] { click(IDCANCEL); });
        EXPECT_TRUE(box.shown);
        EXPECT_TRUE(IsWindowVisible(frame)) << "answer " << answer;
        EXPECT_EQ(shown_page(), mode_page);
    }
    EXPECT_TRUE(answer_box(IDYES, [&] { click(IDCANCEL); }).shown);
    EXPECT_FALSE(IsWindowVisible(frame));
}

TEST_F(frame_test, arrow_steps_in_the_language_list_change_nothing_until_the_choice_settles) {
    HWND const list = page_item(start_page, IDC_LANGUAGE_LIST);
    auto notify = [&](int code) {
        SendMessageW(page(start_page), WM_COMMAND, MAKEWPARAM(IDC_LANGUAGE_LIST, code), reinterpret_cast<LPARAM>(list));
    };
    auto step_to = [&](int position) {
        SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
        notify(CBN_SELCHANGE);
    };

    answered_box const walked = answer_box(IDOK, [&] {
        step_to(polish_entry);  // untranslated: no box on the way
        step_to(german_entry);
    });
    EXPECT_FALSE(walked.shown);
    EXPECT_EQ(kiv::language_state().language_index, english);
    EXPECT_EQ(text_of(frame), installer_long_title());

    notify(CBN_SELENDCANCEL);  // Escape in the open list
    EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), english_entry) << "the language in use shown again";

    step_to(german_entry);
    click(IDOK);  // Enter in the list
    EXPECT_EQ(kiv::language_state().language_index, german);
    EXPECT_EQ(shown_page(), start_page) << "the first Enter settles the language";
    EXPECT_EQ(without_access_key(item_text(frame, IDOK)), load_text(text_next, german, kiv::resource_module()) + L" >");
    click(IDOK);
    EXPECT_EQ(shown_page(), mode_page) << "the next Enter goes on";
    click(IDC_BACK);

    SendMessageW(list, CB_SETCURSEL, polish_entry, 0);
    answered_box const closed = answer_box(IDOK, [&] { notify(CBN_CLOSEUP); });
    EXPECT_TRUE(closed.shown) << "the list closed on a language without texts";
    EXPECT_EQ(kiv::language_state().language_index, polish);
    kiv::set_language(english);
}

TEST_F(frame_test, every_language_gives_each_control_of_a_page_and_the_frame_a_key_of_its_own) {
    for (int language = 0; language < language_count; ++language) {
        kiv::set_language(language);
        get_main_frame().update_texts();
        for (int index = start_page; index <= end_page; ++index) {
            get_main_frame().go_to_page(index);
            std::set<wchar_t> keys;
            auto expect_key = [&](HWND window, std::wstring const& what) {
                std::wstring const shown = text_of(window);
                wchar_t const key = access_key_of(shown);
                EXPECT_NE(key, 0) << what << " in language " << language << " page " << index;
                EXPECT_TRUE(keys.insert(key).second)
                    << what << " shares its key in language " << language << " page " << index;
            };
            for (int id : {IDC_BACK, IDOK, IDCANCEL}) expect_key(GetDlgItem(frame, id), L"button " + std::to_wstring(id));
            for (int id : keyed_controls(index)) expect_key(page_item(index, id), L"control " + std::to_wstring(id));
        }
        EXPECT_EQ(without_access_key(item_text(page(mode_page), IDC_QUICK)),
                  load_text(text_quick_installation, language, kiv::resource_module()))
            << "the table's text, language " << language;
    }
    kiv::set_language(english);
}

TEST_F(frame_test, the_focus_moves_into_each_page_shown_and_to_the_log_box_while_installing) {
    set_installation_procedure(observing_installation);
    observed = {};
    click(IDOK);
    EXPECT_EQ(GetFocus(), page_item(mode_page, IDC_QUICK));
    click_page_button(mode_page, IDC_ADVANCED);
    click(IDOK);
    EXPECT_EQ(GetFocus(), page_item(options_page, IDC_FOLDER));
    click(IDC_BACK);
    EXPECT_EQ(GetFocus(), page_item(mode_page, IDC_ADVANCED)) << "the chosen radio button";
    EXPECT_EQ(SendMessageW(page_item(mode_page, IDC_ADVANCED), BM_GETCHECK, 0, 0), BST_CHECKED) << "and still chosen";
    click(IDOK);
    click(IDOK);
    EXPECT_EQ(GetFocus(), page_item(install_page, IDC_LOG));
    click(IDOK);
    EXPECT_EQ(observed.focus_during_run, page_item(install_page, IDC_LOG));
    click(IDOK);
    EXPECT_EQ(shown_page(), end_page);
    EXPECT_EQ(GetFocus(), GetDlgItem(frame, IDCANCEL)) << "a page without controls leaves it on Exit";
    set_installation_procedure(nullptr);
}

TEST_F(frame_test, the_status_line_and_the_progress_bar_tell_a_screen_reader_of_their_changes) {
    set_installation_procedure(observing_installation);
    click(IDOK);
    click(IDOK);
    heard_events.clear();
    kiv::listen_to_win_events(hear);
    click(IDOK);
    kiv::listen_to_win_events(nullptr);
    HWND const status = page_item(install_page, IDC_STATUS);
    HWND const progress = page_item(install_page, IDC_PROGRESS);
    std::vector<std::pair<DWORD, HWND>> const expected = {
        {EVENT_OBJECT_NAMECHANGE, status},
        {EVENT_OBJECT_VALUECHANGE, progress},
        {EVENT_OBJECT_VALUECHANGE, progress},
        {EVENT_OBJECT_NAMECHANGE, status},
    };
    EXPECT_EQ(heard_events, expected);
    set_installation_procedure(nullptr);
}

TEST_F(frame_test, the_language_list_tells_its_chosen_language_as_text) {
    HWND const combo = inner_combo(page_item(start_page, IDC_LANGUAGE_LIST));
    ASSERT_NE(combo, nullptr);
    wchar_t name[64] = {};
    COMBOBOXEXITEMW item{};
    item.mask = CBEIF_TEXT;
    item.iItem = english_entry;
    item.pszText = name;
    item.cchTextMax = 64;
    ASSERT_TRUE(SendMessageW(page_item(start_page, IDC_LANGUAGE_LIST), CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(text_of(combo), std::wstring(name));
    EXPECT_EQ(SendMessageW(combo, WM_GETTEXTLENGTH, 0, 0), static_cast<LRESULT>(wcslen(name)));
    wchar_t small[4] = {};
    EXPECT_EQ(SendMessageW(combo, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(small)), 3) << "cut to the buffer";
    EXPECT_EQ(std::wstring(small), std::wstring(name).substr(0, 3));
}

TEST_F(frame_test, the_copyright_line_is_enabled_text) {
    EXPECT_TRUE(IsWindowEnabled(page_item(start_page, IDC_COPYRIGHT)));
    EXPECT_FALSE(text_of(page_item(start_page, IDC_COPYRIGHT)).empty());
}

TEST_F(frame_test, the_german_reinstallation_status_line_wraps_whole_into_its_control) {
    create_reinstallation_frame_in(german);
    HWND const status = page_item(start_page, IDC_STATUS);
    EXPECT_EQ(text_of(status), format_text(load_text(text_click_continue_or_exit), load_text(text_next),
                                           load_text(text_cancel)));
    wrapped_lines const lines = lines_of(status);
    EXPECT_GE(lines.needed, 2) << "longer than one line of the control";
    EXPECT_LE(lines.needed, lines.room) << "every line shown";
    RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_TRUE(save_screenshot(frame, L"de_reinstall_start"));
}
