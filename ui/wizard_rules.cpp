/*
 * Works out page order, button states and exit behaviour from plain values, without touching a
 * window or keeping state. Both functions that describe the buttons take their labels from
 * button_texts and then set the enabled flags by their own rules.
 */
#include "ui/wizard_rules.h"

#include "install/install_session.h"
#include "product/text_ids.h"


namespace {

constexpr int button_ok = 1;      // IDOK, the Next button
constexpr int button_cancel = 2;  // IDCANCEL, the Exit button

frame_buttons button_texts(int current_page, bool installation_done) {
    frame_buttons buttons{};
    // One condition picks both label and suffix, so "Install" never carries the " >".
    bool install = next_runs_installation(current_page, installation_done);
    buttons.next_text = install ? text_install : text_next;
    buttons.next_has_suffix = !install;
    buttons.back_text = text_back;
    buttons.exit_text = installation_done ? text_exit : text_cancel;
    return buttons;
}

}  // namespace

int next_page(int current_page, bool advanced_mode) {
    // The quick installation skips the options page: from page 1 it goes to 3, where the general
    // rule below would give 2.
    if (current_page == mode_page)
        return advanced_mode ? options_page : install_page;
    return current_page < end_page ? current_page + 1 : end_page;
}

int previous_page(int current_page, bool advanced_mode) {
    // Must mirror next_page: the quick installation goes from 3 back to 1, so the page skipped on
    // the way forward stays skipped.
    if (current_page == install_page)
        return advanced_mode ? options_page : mode_page;
    return current_page > start_page ? current_page - 1 : start_page;
}

bool next_runs_installation(int current_page, bool installation_done) {
    return current_page == install_page && !installation_done;
}

frame_buttons buttons_for_page(int current_page, bool installation_done,
                               std::int32_t installed_state) {
    frame_buttons buttons = button_texts(current_page, installation_done);
    // Once the installation is done, the first part is false on every page and only the end page
    // passes the second: install_page gives 3 > 3, false, and end_page 4 > 3, true.
    buttons.back_enabled =
        (current_page != start_page && !installation_done) || current_page > install_page;
    buttons.next_enabled = current_page != end_page && installed_state != newer_installed;
    buttons.exit_enabled = true;
    // Next is disabled on the end page, so the focus goes to Exit there.
    buttons.default_button = current_page == end_page ? button_cancel : button_ok;
    return buttons;
}

frame_buttons buttons_after_installation(bool installation_done) {
    frame_buttons buttons = button_texts(install_page, installation_done);
    // After a failure the rollback has put the machine back: another
    // folder may be chosen.
    buttons.back_enabled = !installation_done;
    // After a success this button reads "Next" and leads to the end page; after a failure it reads
    // "Install" and runs the installation again.
    buttons.next_enabled = true;
    buttons.exit_enabled = true;
    buttons.default_button = button_ok;
    return buttons;
}

bool exit_needs_confirmation(int current_page, bool installation_done,
                             std::int32_t installed_state) {
    if (installation_done || installed_state == newer_installed)
        return false;
    // With same_installed, page 0 closes without asking and page 1 onwards asks. In the states
    // left over, the start page asks too.
    return !(installed_state == same_installed && current_page == start_page);
}

int exit_dialog_result(bool installation_done) {
    return installation_done ? 1 : 2;
}

bool dialog_result_is_returned(std::uint32_t message) {
    switch (message) {
    case 0x002E:  // WM_VKEYTOITEM
    case 0x002F:  // WM_CHARTOITEM
    case 0x0037:  // WM_QUERYDRAGICON
    case 0x0039:  // WM_COMPAREITEM
    case 0x0110:  // WM_INITDIALOG
        return true;
    default:
        return false;
    }
}

std::wstring summary_heading(std::wstring_view title) {
    constexpr wchar_t line = L'\u2500';
    constexpr wchar_t no_break_space = L'\u00A0';
    // The no-break spaces keep a line break from parting the title from its lines. A title of 10
    // characters gives 3 + 1 + 10 + 1 + 29 = 44.
    std::wstring heading(3, line);
    heading += no_break_space;
    heading += title;
    heading += no_break_space;
    heading.append(29, line);
    return heading;
}

std::wstring about_menu_text(std::wstring_view about_text, bool right_to_left) {
    // The & stands directly before about_text, so the text's first character becomes the
    // accelerator.
    std::wstring text = right_to_left ? L"..." : L"&";
    text += about_text;
    if (!right_to_left)
        text += L"...";
    return text;
}
