// The wizard's rules as plain functions of the session's state: which page
// follows which, what the frame's buttons say and whether they can be
// clicked, when leaving needs a confirmation.
// The frame and the pages apply them to their windows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Indexes of the frame's pages, in the order the frame creates them.
enum wizard_page : int {
    start_page = 0,
    mode_page = 1,
    options_page = 2,
    install_page = 3,
    end_page = 4,
};
inline constexpr int wizard_page_count = 5;

// The page that Next leads to: the following one, except that the quick
// installation goes from the mode page straight to the install page. The
// end page has no following page and leads to itself.
int next_page(int current_page, bool advanced_mode);

// The page that Back leads to: the one before, except that the quick
// installation goes from the install page back to the mode page. The start
// page leads to itself.
int previous_page(int current_page, bool advanced_mode);

// True when Next starts the installation rather than going on: on the
// install page until an installation has succeeded. The button then reads
// "Install".
bool next_runs_installation(int current_page, bool installation_done);

// What the frame's three buttons show. Texts are string-table ids; Next's
// "Next" text is followed by next_suffix and Back's text preceded by
// back_prefix, neither of which is translated.
struct frame_buttons {
    int next_text;
    bool next_has_suffix;
    int back_text;
    int exit_text;
    bool back_enabled;
    bool next_enabled;
    bool exit_enabled;
    int default_button;  // the control that gets the focus: IDOK (1) or IDCANCEL (2)
};
inline constexpr std::wstring_view next_suffix = L" >";
inline constexpr std::wstring_view back_prefix = L"< ";

// The buttons once a page is shown. Back returns to the previous page
// before the installation and from the end page; nothing follows the end
// page, and with a newer product installed nothing follows the start page.
frame_buttons buttons_for_page(int current_page, bool installation_done,
                               std::int32_t installed_state);

// The buttons on the install page right after an installation run, whether
// it succeeded or not: Next and Exit can be clicked again; Back only after a
// failure, whose rollback has undone the run, so that another folder can be
// chosen.
frame_buttons buttons_after_installation(bool installation_done);

// True when Exit (or Escape or the close box) must ask before the wizard
// closes: the installation is not done, no newer product is installed, and
// the user is not on the start page of a reinstallation.
bool exit_needs_confirmation(int current_page, bool installation_done,
                             std::int32_t installed_state);

// The result the frame ends with: 1 after a successful installation, else 2.
int exit_dialog_result(bool installation_done);

// True for the messages whose result a dialog procedure returns itself
// (WM_INITDIALOG and the owner-draw and drag queries); every other result
// is stored in the window's DWL_MSGRESULT slot.
bool dialog_result_is_returned(std::uint32_t message);

// The heading line of the install page's summary: the title between a
// short and a long run of box-drawing lines.
std::wstring summary_heading(std::wstring_view title);

// The About entry of the frame's system menu: "&About '...'..." with an
// accelerator, or "...About '...'" without one for a right-to-left language.
std::wstring about_menu_text(std::wstring_view about_text, bool right_to_left);
