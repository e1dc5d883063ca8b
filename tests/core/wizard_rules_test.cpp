// The wizard's page sequence, button states, exit confirmation, dialog
// results and progress, as tables of cases.
#include "ui/wizard_rules.h"

#include "install/install_session.h"

#include <gtest/gtest.h>

#include <vector>

// Pins the wizard's decisions as functions of the page, the mode, the installed state and whether
// a run has succeeded, without opening a window. The page order is checked step by step and then
// as whole walks in both directions. The buttons come from two functions, one for entering a page
// and one for the end of a run, and both results go through the same checker. The remaining cases
// cover leaving the wizard, dialog message results and the composed texts.
TEST(wizard_rules, next_and_previous_pages_follow_the_mode) {
    struct case_row {
        int current;
        bool advanced;
        int next, previous;
    };
    // The ends hold still: start_page is its own previous page and end_page its own next.
    // options_page has an answer even when advanced is false, although that mode's sequence skips
    // it.
    for (auto row : {case_row{start_page, false, mode_page, start_page},
                     case_row{start_page, true, mode_page, start_page},
                     case_row{mode_page, false, install_page, start_page},
                     case_row{mode_page, true, options_page, start_page},
                     case_row{options_page, true, install_page, mode_page},
                     case_row{options_page, false, install_page, mode_page},
                     case_row{install_page, false, end_page, mode_page},
                     case_row{install_page, true, end_page, options_page},
                     case_row{end_page, false, end_page, install_page},
                     case_row{end_page, true, end_page, install_page}}) {
        EXPECT_EQ(next_page(row.current, row.advanced), row.next)
            << "page " << row.current << " advanced " << row.advanced;
        EXPECT_EQ(previous_page(row.current, row.advanced), row.previous)
            << "page " << row.current << " advanced " << row.advanced;
    }
}

TEST(wizard_rules, the_whole_sequences_of_both_modes) {
    for (bool advanced : {false, true}) {
        std::vector<int> forward{start_page};
        // The walk stops only at end_page, so it relies on next_page getting there from
        // start_page.
        while (forward.back() != end_page)
            forward.push_back(next_page(forward.back(), advanced));
        std::vector<int> backward{end_page};
        while (backward.back() != start_page)
            backward.push_back(previous_page(backward.back(), advanced));
        // The literal numbers also fix the page constants: start 0, mode 1, options 2, install 3,
        // end 4. Without the advanced mode, 2 drops out in both directions.
        std::vector<int> expected = advanced ? std::vector<int>{0, 1, 2, 3, 4} : std::vector<int>{0, 1, 3, 4};
        EXPECT_EQ(forward, expected) << "advanced " << advanced;
        EXPECT_EQ(backward, std::vector<int>(expected.rbegin(), expected.rend())) << "advanced " << advanced;
    }
}

TEST(wizard_rules, next_runs_the_installation_only_on_the_install_page_until_it_succeeded) {
    // Counting up to wizard_page_count needs the page numbers to be consecutive from start_page.
    for (int page = start_page; page < wizard_page_count; ++page) {
        EXPECT_EQ(next_runs_installation(page, false), page == install_page) << page;
        EXPECT_FALSE(next_runs_installation(page, true)) << page;
    }
}

namespace {
// The first three fields are the case, the rest what is expected. The Back text and the enabled
// Exit button have no field because expect_buttons requires the same value for every row.
struct button_row {
    int page;
    bool done;
    std::int32_t state;
    int next_text;
    bool suffix;
    int exit_text;
    bool back, next;
    int default_button;
};

void expect_buttons(frame_buttons const& b, button_row const& row) {
    // The trace adds the case to every failure below it, since the single expectations don't print
    // the row.
    SCOPED_TRACE(testing::Message() << "page " << row.page << " done " << row.done << " state "
                                    << row.state);
    EXPECT_EQ(b.next_text, row.next_text);
    EXPECT_EQ(b.next_has_suffix, row.suffix);
    EXPECT_EQ(b.back_text, 1005);
    EXPECT_EQ(b.exit_text, row.exit_text);
    EXPECT_EQ(b.back_enabled, row.back);
    EXPECT_EQ(b.next_enabled, row.next);
    EXPECT_TRUE(b.exit_enabled);
    EXPECT_EQ(b.default_button, row.default_button);
}
}  // namespace

TEST(wizard_rules, buttons_for_each_page) {
    for (auto const& row : {
             // On the start page only newer_installed turns Next off. On the install page, done
             // swaps text 1007 without suffix for 1006 with it, changes the exit text from 1002 to
             // 1004 and closes Back. The end page moves the default button from 1 to 2, as Next is
             // disabled there.
             button_row{start_page, false, not_installed, 1006, true, 1002, false, true, 1},
             button_row{start_page, false, older_installed, 1006, true, 1002, false, true, 1},
             button_row{start_page, false, same_installed, 1006, true, 1002, false, true, 1},
             button_row{start_page, false, newer_installed, 1006, true, 1002, false, false, 1},
             button_row{mode_page, false, not_installed, 1006, true, 1002, true, true, 1},
             button_row{options_page, false, same_installed, 1006, true, 1002, true, true, 1},
             button_row{install_page, false, not_installed, 1007, false, 1002, true, true, 1},
             button_row{install_page, true, not_installed, 1006, true, 1004, false, true, 1},
             button_row{end_page, true, not_installed, 1006, true, 1004, true, false, 2},
             button_row{end_page, true, older_installed, 1006, true, 1004, true, false, 2},
         }) {
        expect_buttons(buttons_for_page(row.page, row.done, row.state), row);
    }
}

// Page, done and state in these rows only label the trace, because the function takes just the
// success flag. The expected buttons equal the two install_page rows of the table above, so a
// finished run and a fresh entry to the page must agree.
TEST(wizard_rules, buttons_after_a_run_open_back_only_after_a_failure) {
    // Success: "Next >" leads to the end page, "Exit" leaves; the machine
    // has changed, so there is no way back to the choices.
    expect_buttons(buttons_after_installation(true),
                   button_row{install_page, true, not_installed, 1006, true, 1004, false, true, 1});
    // Failure: "Install" again to retry, "Cancel" to leave, and Back to
    // choose another folder (the rollback has undone the run).
    expect_buttons(buttons_after_installation(false),
                   button_row{install_page, false, not_installed, 1007, false, 1002, true, true, 1});
}

TEST(wizard_rules, button_decorations) {
    EXPECT_EQ(std::wstring(L"Next") + std::wstring(next_suffix), L"Next >");
    EXPECT_EQ(std::wstring(back_prefix) + L"Back", L"< Back");
}

TEST(wizard_rules, exit_asks_only_while_an_installation_is_still_possible_and_wanted) {
    struct case_row {
        int page;
        bool done;
        std::int32_t state;
        bool asks;
    };
    // With same_installed the answer depends on the page: no question on the start page, but one
    // from mode_page on, where the user has chosen to continue. Once done is true, no row asks.
    for (auto row : {case_row{start_page, false, not_installed, true},
                     case_row{start_page, false, older_installed, true},
                     case_row{start_page, false, same_installed, false},
                     case_row{mode_page, false, same_installed, true},
                     case_row{install_page, false, same_installed, true},
                     case_row{start_page, false, newer_installed, false},
                     case_row{install_page, false, not_installed, true},
                     case_row{install_page, true, not_installed, false},
                     case_row{end_page, true, same_installed, false}}) {
        EXPECT_EQ(exit_needs_confirmation(row.page, row.done, row.state), row.asks)
            << "page " << row.page << " done " << row.done << " state " << row.state;
    }
    EXPECT_EQ(exit_dialog_result(true), 1);
    EXPECT_EQ(exit_dialog_result(false), 2);
}

TEST(wizard_rules, dialog_results_returned_directly_or_stored) {
    // For these messages Windows takes the dialog procedure's return value itself as the result;
    // for others it reads the value stored in the window. 0x38 in the second list lies between
    // 0x37 and 0x39, so a plain range test would fail.
    for (std::uint32_t message : {0x2Eu, 0x2Fu, 0x37u, 0x39u, 0x110u})
        EXPECT_TRUE(dialog_result_is_returned(message)) << std::hex << message;
    // WM_DESTROY, WM_SIZE, WM_GETMINMAXINFO, WM_COMMAND, WM_SYSCOMMAND and
    // the neighbours of the returned ones are stored.
    for (std::uint32_t message : {0x02u, 0x05u, 0x24u, 0x111u, 0x112u, 0x2Du, 0x30u, 0x38u, 0x10Fu})
        EXPECT_FALSE(dialog_result_is_returned(message)) << std::hex << message;
}

TEST(wizard_rules, summary_heading_frames_the_title) {
    std::wstring expected = L"\u2500\u2500\u2500\u00A0Installation Options\u00A0";
    // The tail is 29 characters whatever the title's length: 20 characters of title give 54 in
    // all, an empty title 34.
    expected.append(29, L'\u2500');
    EXPECT_EQ(summary_heading(L"Installation Options"), expected);
    EXPECT_EQ(summary_heading(L"").size(), 3u + 1 + 1 + 29);
}

TEST(wizard_rules, about_menu_text_has_an_accelerator_unless_right_to_left) {
    EXPECT_EQ(about_menu_text(L"About 'Installer'", false), L"&About 'Installer'...");
    // In right-to-left text the dots go in front and no ampersand is added.
    EXPECT_EQ(about_menu_text(L"\u062D\u0648\u0644", true), L"...\u062D\u0648\u0644");
}
