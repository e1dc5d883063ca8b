// What a person who uses the keyboard or a screen reader meets in the frame:
// the dialog keys out of the log box, the exit question, the language list
// walked with the arrow keys, access keys in every language, where the
// focus goes, the names and events a screen reader reads, status lines that
// wrap instead of being cut.
#include "frame_fixture.h"

#include "install/installation_page.h"
#include "product/languages.h"
#include "support/keyboard_input.h"
#include "product/product.h"
#include "product/text_ids.h"
#include "product/texts.h"
#include "support/screenshot.h"
#include "ui/access_keys.h"
#include "ui/dlg_install.h"
#include "ui/dlg_start.h"
#include "ui/wizard_rules.h"
#include "window_kit/accessible_controls.h"
#include "language/language.h"
#include "winsys/window_helpers.h"

#include <commctrl.h>

#include <set>
#include <utility>
#include <vector>

namespace {

// These are language indices as kiv::set_language takes them, not positions in the list. The two
// can differ: Polish is index 15 but stands at position 7.
constexpr int english = 1, german = 2, polish = 15;
// Positions in the language list.
constexpr int english_entry = 1, german_entry = 2, polish_entry = 7;

// The language list is a ComboBoxEx, a wrapper around a real combo box. The keyboard focus and its
// events belong to the inner window, so the focus tests compare against this handle.
HWND inner_combo(HWND list) { return reinterpret_cast<HWND>(SendMessageW(list, CBEM_GETCOMBOCONTROL, 0, 0)); }

// What the scripted installation saw.
struct observed_run {
    int runs = 0;
    // GetFocus sees only the focus of the calling thread's message queue, so this value is
    // meaningful because the run is called on the thread of the frame.
    HWND focus_during_run = nullptr;
};
// An installation procedure receives nothing but the page, so it leaves its findings here. A test
// that reads them first sets this back to {}.
observed_run observed;

// The order of these calls is what the event test's expected list is built on; a call added or
// moved here changes that list.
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

// The listener has no test object to write to, so the events gather here in the order heard. Tests
// clear the list just before they start listening.
std::vector<std::pair<DWORD, HWND>> heard_events;
void hear(DWORD event, HWND window) { heard_events.emplace_back(event, window); }

// The controls of each page that carry an access key.
std::vector<int> keyed_controls(int page_index) {
    // The install and end pages fall to the default: there only the three buttons of the frame are
    // checked for keys.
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
    // The dialog manager sends WM_GETDLGCODE with the pending key message, so a control can answer
    // key by key. A standard multi-line edit box claims all keys, which would trap Tab, Enter and
    // Escape inside the log.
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
    // The key goes through IsDialogMessageW, as in a dialog's message loop. Sent straight to the
    // log box it would bypass the dialog manager, whose handling is what this test is about.
    auto press = [&](WPARAM key) {
        MSG message{log, WM_KEYDOWN, key, 1, 0, {}};
        return IsDialogMessageW(frame, &message);
    };

    EXPECT_TRUE(press(VK_TAB));
    EXPECT_NE(GetFocus(), log) << "Tab left the log box";
    // The log box is a child of its page, so a focused window whose parent is the frame has left
    // the page altogether.
    EXPECT_EQ(GetParent(GetFocus()), frame) << "for a button of the frame";

    // Tab has just moved the focus to a button, and Escape must be tried from inside the log box.
    // The same holds before Enter below.
    SetFocus(log);
    answered_box const question = answer_box(IDNO, [&] { EXPECT_TRUE(press(VK_ESCAPE)); });
    EXPECT_TRUE(question.shown) << "Escape asks the exit question";
    EXPECT_TRUE(IsWindowVisible(frame));

    SetFocus(log);
    // The default button is pressed and the run finishes inside this call, so the count can be
    // read on the next line without waiting.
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
    // Yes has to come last, because it hides the frame that the answers in the loop expect to find
    // still visible.
    EXPECT_TRUE(answer_box(IDYES, [&] { click(IDCANCEL); }).shown);
    EXPECT_FALSE(IsWindowVisible(frame));
}

TEST_F(frame_test, arrow_steps_in_the_language_list_change_nothing_until_the_choice_settles) {
    HWND const list = page_item(start_page, IDC_LANGUAGE_LIST);
    // CB_SETCURSEL does not make a combo box notify its parent, so the test sends the page the
    // notification that a user's action would cause.
    auto notify = [&](int code) {
        SendMessageW(page(start_page), WM_COMMAND, MAKEWPARAM(IDC_LANGUAGE_LIST, code), reinterpret_cast<LPARAM>(list));
    };
    auto step_to = [&](int position) {
        SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
        notify(CBN_SELCHANGE);
    };

    // The steps run inside answer_box so that a notice about missing texts would be caught. Polish
    // would raise one if a mere step counted as a choice.
    answered_box const walked = answer_box(IDOK, [&] {
        step_to(polish_entry);  // untranslated: no box on the way
        step_to(german_entry);
    });
    EXPECT_FALSE(walked.shown);
    // The list now stands on German while the language in use is still English; the two agree
    // again only once the choice is settled or cancelled.
    EXPECT_EQ(kiv::language_state().language_index, english);
    EXPECT_EQ(text_of(frame), installer_long_title());

    notify(CBN_SELENDCANCEL);  // Escape in the open list
    EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), english_entry) << "the language in use shown again";

    // After the cancel a new choice is left pending. The first Enter is used up by applying it, so
    // the page stays and the user can see the new texts before going on.
    step_to(german_entry);
    click(IDOK);  // Enter in the list
    EXPECT_EQ(kiv::language_state().language_index, german);
    EXPECT_EQ(shown_page(), start_page) << "the first Enter settles the language";
    // The language is passed to load_text explicitly, so the expected caption does not depend on
    // the state under test. The frame adds the \" >\" to the table's text.
    EXPECT_EQ(without_access_key(item_text(frame, IDOK)), load_text(text_next, german, kiv::resource_module()) + L" >");
    click(IDOK);
    EXPECT_EQ(shown_page(), mode_page) << "the next Enter goes on";
    click(IDC_BACK);

    // No CBN_SELCHANGE is sent this time: the closing of the list is enough by itself to settle
    // the choice, and here the notice does appear.
    SendMessageW(list, CB_SETCURSEL, polish_entry, 0);
    answered_box const closed = answer_box(IDOK, [&] { notify(CBN_CLOSEUP); });
    EXPECT_TRUE(closed.shown) << "the list closed on a language without texts";
    EXPECT_EQ(kiv::language_state().language_index, polish);
    // The language is held outside the frame and outlives it, so it is put back to English.
    kiv::set_language(english);
}

TEST_F(frame_test, every_language_gives_each_control_of_a_page_and_the_frame_a_key_of_its_own) {
    for (int language = 0; language < language_count; ++language) {
        kiv::set_language(language);
        // set_language changes only the state; the captions of the existing windows follow when
        // update_texts is called.
        get_main_frame().update_texts();
        for (int index = start_page; index <= end_page; ++index) {
            get_main_frame().go_to_page(index);
            // The set starts empty on each page, since a letter may serve again on another page.
            // Within one page all must differ: the options page has 3 frame buttons and 4 controls
            // of its own, so 7 separate keys.
            std::set<wchar_t> keys;
            auto expect_key = [&](HWND window, std::wstring const& what) {
                std::wstring const shown = text_of(window);
                // A result of 0 means the caption has no access key. That is checked before the
                // insert, so a missing key is reported as missing and not just as shared.
                wchar_t const key = access_key_of(shown);
                EXPECT_NE(key, 0) << what << " in language " << language << " page " << index;
                EXPECT_TRUE(keys.insert(key).second)
                    << what << " shares its key in language " << language << " page " << index;
            };
            for (int id : {IDC_BACK, IDOK, IDCANCEL}) expect_key(GetDlgItem(frame, id), L"button " + std::to_wstring(id));
            for (int id : keyed_controls(index)) expect_key(page_item(index, id), L"control " + std::to_wstring(id));
        }
        // Giving a control its access key must leave the wording alone: with the key taken out,
        // the caption has to equal the table's text.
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
    // Choosing the advanced installation puts the options page between the mode page and the
    // install page; with the quick one, Next goes straight to the install page.
    click_page_button(mode_page, IDC_ADVANCED);
    click(IDOK);
    EXPECT_EQ(GetFocus(), page_item(options_page, IDC_FOLDER));
    click(IDC_BACK);
    EXPECT_EQ(GetFocus(), page_item(mode_page, IDC_ADVANCED)) << "the chosen radio button";
    EXPECT_EQ(SendMessageW(page_item(mode_page, IDC_ADVANCED), BM_GETCHECK, 0, 0), BST_CHECKED) << "and still chosen";
    // Two clicks are needed here, from the mode page to the options page and from there to the
    // install page, because the advanced choice survived going back.
    click(IDOK);
    click(IDOK);
    EXPECT_EQ(GetFocus(), page_item(install_page, IDC_LOG));
    // This click runs the installation and stays on the install page. The next one, on the same
    // button, moves on to the end page.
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
    // Going through the pages may already have raised events. Clearing here and listening only
    // around the next click leaves the events of the run alone.
    heard_events.clear();
    kiv::listen_to_win_events(hear);
    click(IDOK);
    kiv::listen_to_win_events(nullptr);
    HWND const status = page_item(install_page, IDC_STATUS);
    HWND const progress = page_item(install_page, IDC_PROGRESS);
    // The bar's 40 and 100 came within one showing of the page's changes:
    // the reader hears of the position shown.
    std::vector<std::pair<DWORD, HWND>> const expected = {
        {EVENT_OBJECT_NAMECHANGE, status},
        {EVENT_OBJECT_VALUECHANGE, progress},
        {EVENT_OBJECT_NAMECHANGE, status},
        {EVENT_SYSTEM_ALERT, status},
    };
    // The script makes five calls after show_progress, but four events are heard: the first status
    // line, the bar once at 100, the line \"done\", and the alert that ends the run. The
    // comparison covers their order too.
    EXPECT_EQ(heard_events, expected);
    EXPECT_EQ(SendMessageW(progress, PBM_GETPOS, 0, 0), 100);
    set_installation_procedure(nullptr);
}

namespace {

// Filled by pausing_installation during the run and read by the test after it, as the procedure
// can return nothing but success or failure.
struct {
    std::wstring log_at_once, log_after_a_pause;
} seen;

// Reads the control itself, so it gives what is on the screen, not what has been handed to
// append_log.
std::wstring log_box_text(installation_page const& page) { return window_text(GetDlgItem(page.window(), IDC_LOG)); }

// A run whose changes come faster than the screen shows them, then after a
// pause, then just before its end.
bool pausing_installation(installation_page& page) {
    page.show_progress();
    page.append_log(L"first\r\n");
    page.append_log(L"second\r\n");
    // Taken before any message is pumped. The first line has gone straight to the box, while the
    // second, coming right behind it, is still held back.
    seen.log_at_once = log_box_text(page);
    // 20 turns of 20 ms make at least 400 ms, well past the quarter of a second within which held
    // changes must appear. Pumping messages in each turn lets the page show them.
    for (int waited = 0; waited < 400; waited += 20) {
        Sleep(20);
        page.pump_messages();
    }
    seen.log_after_a_pause = log_box_text(page);
    // Nothing pumps messages after these two changes, so they can reach the screen in time only if
    // the end of the run shows whatever is still held.
    page.append_log(L"third\r\n");
    page.set_status(L"done");
    return true;
}

}  // namespace

// Painting every change of a busy run would cost more than the run: the
// page shows the changes together, within a quarter of a second, and all of
// them at the run's end.
TEST_F(frame_test, a_run_shows_its_changes_together_and_all_of_them_at_its_end) {
    set_installation_procedure(pausing_installation);
    click(IDOK);
    click(IDOK);
    click(IDOK);
    EXPECT_NE(seen.log_at_once.find(L"first"), std::wstring::npos);
    EXPECT_EQ(seen.log_at_once.find(L"second"), std::wstring::npos) << "shown with the next change";
    EXPECT_NE(seen.log_after_a_pause.find(L"first\r\nsecond\r\n"), std::wstring::npos);
    EXPECT_NE(window_text(page_item(install_page, IDC_LOG)).find(L"first\r\nsecond\r\nthird\r\n"),
              std::wstring::npos);
    EXPECT_EQ(window_text(page_item(install_page, IDC_STATUS)), L"done");
    set_installation_procedure(nullptr);
}

namespace {

// A run that ends as `succeeded` says, with the status line of its outcome.
template <bool succeeded>
bool run_ending(installation_page& page) {
    // The outcome is a template parameter, so that each outcome is a separate function with the
    // signature of an installation procedure and can stand in a table row.
    page.show_progress();
    page.set_status(L"Copying File \"Lumenix.exe\"...");
    page.set_progress(100);
    page.set_status(succeeded ? format_text(load_text(text_click_continue), load_text(text_next))
                              : format_text(load_text(text_installation_failed), std::wstring(L"-1")));
    return succeeded;
}

// A copy that changes the status line for every one of 200 files.
bool many_files(installation_page& page) {
    page.show_progress();
    // The loop has no pause, so 200 changes and then \"last\" arrive far faster than a reader
    // could speak them. The names run from 0.dat to 199.dat.
    for (int file = 0; file < 200; ++file) page.set_status(L"Copying File \"" + std::to_wstring(file) + L".dat\"...");
    page.set_status(L"last");
    return true;
}

// The events of `heard` on `window` for client objects (those the program
// raises; the system also tells of the window objects themselves).
std::vector<heard_event> client_events(std::vector<heard_event> const& heard, HWND window) {
    // The order in which the events were heard is kept, and nothing is merged, so callers can
    // count the result as well as index it.
    std::vector<heard_event> chosen;
    for (heard_event const& one : heard)
        if (one.window == window && one.object == OBJID_CLIENT) chosen.push_back(one);
    return chosen;
}


}  // namespace

TEST_F(frame_test, the_outcome_of_a_run_is_told_as_an_alert_and_the_focus_goes_to_next) {
    struct outcome {
        installation_procedure procedure;
        wchar_t const* what;
    };
    for (outcome const row : {outcome{run_ending<true>, L"success"}, outcome{run_ending<false>, L"failure"}}) {
        // A finished run leaves its mark in the session. Each outcome therefore gets a fresh
        // session, reset while no frame exists, and a frame created from it.
        destroy_frame();
        reset_session();
        create_frame();
        set_installation_procedure(row.procedure);
        click(IDOK);
        click(IDOK);
        ASSERT_EQ(shown_page(), install_page);
        HWND const status = page_item(install_page, IDC_STATUS);
        // Created only once the install page is shown, so the alerts counted below come from the
        // run and not from the way to it.
        event_hook hook;
        click(IDOK);
        pump_for(frame, 200);
        std::vector<heard_event> const alerts = client_events(hook.heard(EVENT_SYSTEM_ALERT), status);
        ASSERT_EQ(alerts.size(), 1u) << "after the " << std::string(row.what, row.what + wcslen(row.what));
        // Compared with the control's text and not with a table entry, so the same line serves
        // both outcomes.
        EXPECT_EQ(alerts[0].text, text_of(status)) << "the outcome's line";
        EXPECT_TRUE(alerts[0].visible);
        EXPECT_EQ(GetFocus(), GetDlgItem(frame, IDOK)) << "on Next";
        // DM_GETDEFID returns the button's id in the low word and the flag DC_HASDEFID in the high
        // word, hence the LOWORD.
        EXPECT_EQ(LOWORD(SendMessageW(frame, DM_GETDEFID, 0, 0)), IDOK) << "Enter presses Next";
        set_installation_procedure(nullptr);
    }
}

TEST_F(frame_test, a_run_started_with_the_install_key_leaves_the_focus_on_next) {
    set_installation_procedure(run_ending<true>);
    click(IDOK);
    click(IDOK);
    ASSERT_EQ(shown_page(), install_page);
    // Keyboard input goes to the foreground window, so the frame has to be in front before keys
    // are pressed.
    SetForegroundWindow(frame);
    // The key is read from the caption shown, because it depends on the text of the button and its
    // language.
    wchar_t const key = access_key_of(item_text(frame, IDOK));
    ASSERT_NE(key, 0);
    // Unlike a click in the other tests, Alt with the access key first moves the focus to the
    // button, so this run does not start with the focus in the log box.
    press_keys(frame, {VK_MENU, key_of(key)});
    EXPECT_TRUE(get_session().installation_done) << "Alt with Install's key ran it";
    EXPECT_EQ(GetFocus(), GetDlgItem(frame, IDOK)) << "on Next, not Exit";
    EXPECT_EQ(LOWORD(SendMessageW(frame, DM_GETDEFID, 0, 0)), IDOK);
    set_installation_procedure(nullptr);
}

TEST_F(frame_test, a_reader_hears_the_status_line_of_a_copy_once_a_second_at_most_and_its_last_change) {
    set_installation_procedure(many_files);
    click(IDOK);
    click(IDOK);
    HWND const status = page_item(install_page, IDC_STATUS);
    heard_events.clear();
    kiv::listen_to_win_events(hear);
    DWORD const start = GetTickCount();
    click(IDOK);
    // Whole seconds, rounded down. A run of 2.7 s gives 2 and allows 4 changes: at the start,
    // after one second, after two, and the last. A run under a second allows 2, which is also the
    // least accepted. The unsigned subtraction stays right when the tick count wraps.
    DWORD const seconds = (GetTickCount() - start) / 1000;
    kiv::listen_to_win_events(nullptr);
    std::vector<std::pair<DWORD, HWND>> changes;
    for (auto const& event : heard_events)
        if (event.first == EVENT_OBJECT_NAMECHANGE && event.second == status) changes.push_back(event);
    EXPECT_GE(changes.size(), 2u) << "the first change and the last";
    EXPECT_LE(changes.size(), static_cast<std::size_t>(seconds) + 2) << "one a second, then the last";
    // Calling back() on an empty vector is undefined, so the test must stop here if nothing was
    // heard.
    ASSERT_FALSE(heard_events.empty());
    EXPECT_EQ(heard_events.back(), std::make_pair(DWORD{EVENT_SYSTEM_ALERT}, status));
    // With fewer than two events the unsigned size() - 2 below would wrap to a huge index.
    ASSERT_GE(heard_events.size(), 2u);
    EXPECT_EQ(heard_events[heard_events.size() - 2], std::make_pair(DWORD{EVENT_OBJECT_NAMECHANGE}, status))
        << "the last change told before the outcome";
    EXPECT_EQ(text_of(status), L"last");
    set_installation_procedure(nullptr);
}

TEST_F(frame_test, the_first_focus_is_on_the_language_list_with_its_focus_event) {
    // The fixture's frame already has its focus, and that event is past. The hook has to exist
    // before a new frame is created for the first focus event to be heard.
    destroy_frame();
    event_hook hook;
    create_frame();
    pump_for(frame, 200);
    HWND const list = inner_combo(page_item(start_page, IDC_LANGUAGE_LIST));
    EXPECT_EQ(GetFocus(), list);
    std::vector<heard_event> const focus = hook.heard(EVENT_OBJECT_FOCUS);
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(focus.back().window, list) << "the list's focus event comes last";
    EXPECT_TRUE(focus.back().visible) << "when a reader hears it";
    for (heard_event const& one : focus)
        EXPECT_NE(one.window, GetDlgItem(frame, IDOK)) << "the focus never passes through Next";
}

TEST_F(frame_test, each_page_change_moves_the_focus_once_straight_to_the_page) {
    SetForegroundWindow(frame);
    pump_for(frame, 100);
    struct step {
        bool back;  // a click on Back (Alt with its key would focus it first), else Enter
        int page;
        int control;
    };
    // From the start page these rows lead to the mode page, back, to the mode page again, on to
    // the install page (the quick installation is still chosen) and back. Each row relies on the
    // page the one before it left.
    step const steps[] = {
        {false, mode_page, IDC_QUICK}, {true, start_page, IDC_LANGUAGE_LIST}, {false, mode_page, IDC_QUICK},
        {false, install_page, IDC_LOG}, {true, mode_page, IDC_QUICK},
    };
    for (step const& row : steps) {
        // A new hook for each row, so that the count of one below belongs to this page change
        // alone.
        event_hook hook;
        if (row.back) {
            click(IDC_BACK);
            pump_for(frame, 200);
        } else {
            press_keys(frame, {VK_RETURN});
        }
        ASSERT_EQ(shown_page(), row.page);
        HWND control = page_item(row.page, row.control);
        if (row.control == IDC_LANGUAGE_LIST) control = inner_combo(control);
        std::vector<heard_event> const focus = hook.heard(EVENT_OBJECT_FOCUS);
        // A focus that rested on a button of the frame on its way would give two events, and a
        // reader would announce both.
        ASSERT_EQ(focus.size(), 1u) << "to page " << row.page;
        EXPECT_EQ(focus[0].window, control) << "to page " << row.page;
        EXPECT_EQ(GetFocus(), control);
    }
}

TEST_F(frame_test, a_language_change_is_told_by_the_shown_page_alone) {
    constexpr int arabic = 21;
    HWND const list = page_item(start_page, IDC_LANGUAGE_LIST);
    // The order matters: each language differs from the one before, so each round is a real
    // change, and the last brings back English.
    for (int language : {german, arabic, english}) {
        LRESULT position = -1;
        // The entry is found by the language index stored as its item data. If none matches,
        // position stays -1 and the assertion below stops the test before anything is selected.
        for (LRESULT entry = 0; entry < SendMessageW(list, CB_GETCOUNT, 0, 0); ++entry)
            if (SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(entry), 0) == language) position = entry;
        ASSERT_GE(position, 0);
        event_hook hook;
        SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
        // The result is not looked at: a notice is not the subject here, but if one appeared it
        // would be answered and not block the test.
        answer_box(IDOK, [&] {
            SendMessageW(page(start_page), WM_COMMAND, MAKEWPARAM(IDC_LANGUAGE_LIST, CBN_CLOSEUP),
                         reinterpret_cast<LPARAM>(list));
        });
        pump_for(frame, 100);
        ASSERT_EQ(kiv::language_state().language_index, language);
        // The hidden pages take on the new language too, so their status lines also change. Only
        // the start page may report it: one event there, none on the others.
        for (int index = start_page; index <= end_page; ++index) {
            std::vector<heard_event> const told =
                client_events(hook.heard(EVENT_OBJECT_NAMECHANGE), page_item(index, IDC_STATUS));
            EXPECT_EQ(told.size(), index == start_page ? 1u : 0u) << "page " << index << ", language " << language;
        }
    }
}

TEST_F(frame_test, the_progress_bar_is_named_by_the_installation_in_every_language) {
    constexpr int arabic = 21;
    for (int language : {english, german, arabic}) {
        create_reinstallation_frame_in(language);
        EXPECT_EQ(text_of(page_item(install_page, IDC_PROGRESS)),
                  format_text(load_text(text_installation_of), product_full_name()))
            << "language " << language;
        // The comparison above would also pass if both sides were empty; this line rules that out.
        EXPECT_FALSE(text_of(page_item(install_page, IDC_PROGRESS)).empty());
    }
}

TEST_F(frame_test, the_log_box_takes_the_focus_with_its_caret_at_the_end_and_nothing_selected) {
    click(IDOK);
    click(IDOK);
    ASSERT_EQ(shown_page(), install_page);
    HWND const log = page_item(install_page, IDC_LOG);
    SetForegroundWindow(frame);
    // Shown with the page, then left with Tab and come back to with Shift+Tab.
    for (bool keys : {false, true}) {
        // The first round checks the focus the page gives when it is shown, the second the focus
        // the dialog manager gives. On Shift+Tab the latter normally selects the whole text of an
        // edit box.
        if (keys) {
            press_keys(frame, {VK_TAB});
            ASSERT_NE(GetFocus(), log);
            press_keys(frame, {VK_SHIFT, VK_TAB});
        }
        ASSERT_EQ(GetFocus(), log);
        DWORD start = 0, end = 0;
        // The positions come back through the pointers because the return value of EM_GETSEL has
        // only 16 bits for each.
        SendMessageW(log, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        auto const length = static_cast<DWORD>(GetWindowTextLengthW(log));
        // In an empty log both positions and the length would be 0, and the checks below would
        // pass without showing anything.
        ASSERT_GT(length, 0u);
        EXPECT_EQ(start, end) << "nothing selected";
        EXPECT_EQ(end, length) << "the caret at the end";
    }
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
    // The name is fetched from the ComboBoxEx as the reference; the checks below then ask the
    // inner combo box for its own window text, which is what a screen reader reads.
    ASSERT_TRUE(SendMessageW(page_item(start_page, IDC_LANGUAGE_LIST), CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(text_of(combo), std::wstring(name));
    EXPECT_EQ(SendMessageW(combo, WM_GETTEXTLENGTH, 0, 0), static_cast<LRESULT>(wcslen(name)));
    wchar_t small[4] = {};
    // The size given to WM_GETTEXT includes the terminating null, so 4 leaves room for 3
    // characters: \"English\" would come back as \"Eng\" with a result of 3.
    EXPECT_EQ(SendMessageW(combo, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(small)), 3) << "cut to the buffer";
    EXPECT_EQ(std::wstring(small), std::wstring(name).substr(0, 3));
}

TEST_F(frame_test, the_copyright_line_is_enabled_text) {
    // Assistive tools report a disabled window as unavailable, so this line has to be plain text
    // in an enabled control.
    EXPECT_TRUE(IsWindowEnabled(page_item(start_page, IDC_COPYRIGHT)));
    EXPECT_FALSE(text_of(page_item(start_page, IDC_COPYRIGHT)).empty());
}

TEST_F(frame_test, the_german_reinstallation_status_line_wraps_whole_into_its_control) {
    create_reinstallation_frame_in(german);
    HWND const status = page_item(start_page, IDC_STATUS);
    EXPECT_EQ(text_of(status), format_text(load_text(text_click_continue_or_exit), load_text(text_next),
                                           load_text(text_cancel)));
    wrapped_lines const lines = lines_of(status);
    // Checked first because it gives the next check its point: a text that needed one line would
    // fit without any wrapping.
    EXPECT_GE(lines.needed, 2) << "longer than one line of the control";
    EXPECT_LE(lines.needed, lines.room) << "every line shown";
    // RDW_UPDATENOW paints the frame and its children before the call returns, so the screenshot
    // does not catch a half-drawn window.
    RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_TRUE(save_screenshot(frame, L"de_reinstall_start"));
}
