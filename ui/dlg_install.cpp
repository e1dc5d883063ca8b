/*
 * Shows the summary, then runs the installation and paces what it reports. do_installation hands
 * the page to the procedure, whose calls leave their texts and percent in `unshown`; show_changes
 * moves these to the controls. The run happens inside that one call, so pump_messages has to be
 * called during it for the window to repaint and answer.
 */
#include "ui/dlg_install.h"

#include "install/install_session.h"
#include "install/installation.h"
#include "product/product.h"
#include "product/text_ids.h"
#include "product/texts.h"
#include "resources/resource_ids.h"
#include "ui/wizard_rules.h"
#include "window_kit/accessible_controls.h"
#include "winsys/window_helpers.h"

#include <commctrl.h>

#include <utility>

namespace {

// The wizard's installation: the procedure for the wizard's session.
bool install_the_session(installation_page& page) { return run_installation(page, get_session()); }

installation_procedure procedure = install_the_session;

}  // namespace

void set_installation_procedure(installation_procedure replacement) {
    procedure = replacement ? replacement : install_the_session;
}

dlg_install& get_install_page() {
    static dlg_install page;
    return page;
}

void dlg_install::on_init() {
    SendMessageW(item(IDC_PROGRESS), PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    kiv::leave_dialog_keys_to_dialog(item(IDC_LOG));
    // Hidden until a run calls show_progress.
    ShowWindow(item(IDC_PROGRESS), SW_HIDE);
}

void dlg_install::update_texts() {
    std::wstring const purpose = format_text(load_text(text_installation_of), product_full_name());
    set_item_text(IDC_LOG_NAME, purpose);
    // The progress bar's name for a screen reader: what it measures.
    set_item_text(IDC_PROGRESS, purpose);
    show_status(format_text(load_text(text_click_install), load_text(text_install)));
}

void dlg_install::on_size(int cx, int cy) {
    layout_item const items[] = {
        {size_x | size_y, item(IDC_LOG)},
        {move_y | size_x, item(IDC_PROGRESS)},
        {move_y | size_x, item(IDC_STATUS)},
    };
    layout_children(cx, cy, items);
}

void dlg_install::show_summary() {
    install_session const& session = get_session();
    std::wstring const line_end = L"\r\n";
    std::wstring summary = format_text(load_text(text_installation_of), product_full_name()) + line_end;
    summary += summary_heading(load_text(text_installation_options)) + line_end;
    summary += format_text(load_text(text_summary_folder), session.install_folder) + line_end;
    if (session.start_menu_shortcut) summary += load_text(text_summary_start_menu) + line_end;
    if (session.desktop_shortcut) summary += load_text(text_summary_desktop) + line_end;
    for (auto const& line : session.finished_runs) summary += line + line_end;
    for (auto const& line : notices_) summary += line + line_end;
    // Replaces the whole box, so a summary shown again after a step back does not pile up; the
    // report gets each one in turn.
    set_item_text(IDC_LOG, summary);
    if (report_) report_->text(summary);
}

bool dlg_install::do_installation() {
    // Otherwise the first change of a run that starts within a second of the last announcement
    // would go untold.
    status_told_at.reset();
    status_untold = false;
    pacing_screen = true;
    bool const done = procedure(*this);
    pacing_screen = false;
    // Must come before the status line is read below: a failure's text may still wait in
    // `unshown`, and showing it can set status_untold.
    show_changes();
    if (report_) {
        report_->line(done ? load_text(text_installation_complete) : window_text(item(IDC_STATUS)));
    }
    // The last change of the line is told, then the outcome (the line now
    // holds the completion or the failure) as an alert, which a screen
    // reader speaks wherever the focus is.
    if (status_untold) kiv::raise_win_event(EVENT_OBJECT_NAMECHANGE, item(IDC_STATUS));
    status_untold = false;
    kiv::raise_win_event(EVENT_SYSTEM_ALERT, item(IDC_STATUS));
    return done;
}

void dlg_install::set_status(std::wstring const& text) {
    unshown.status = text;
    show_changes_when_due();
}

void dlg_install::append_log(std::wstring const& text) {
    unshown.log += text;
    ++unshown.log_appends;
    if (report_) report_->text(text);
    show_changes_when_due();
}

void dlg_install::show_progress() {
    // A percent still waiting would otherwise move the bar off 0 at the next show_changes.
    unshown.percent.reset();
    SendMessageW(item(IDC_PROGRESS), PBM_SETPOS, 0, 0);
    shown_percent = 0;
    ShowWindow(item(IDC_PROGRESS), SW_SHOW);
}

// The extraction reports its progress every 4096 bytes, about a hundred
// times per percent: the bar is told only when its position changes.
void dlg_install::set_progress(int percent) {
    // Compared with the waiting position if there is one: with the bar at 40 and 41 waiting,
    // another 41 is dropped, but 40 replaces it.
    if (percent == (unshown.percent ? *unshown.percent : shown_percent)) return;
    unshown.percent = percent;
    show_changes_when_due();
}

void dlg_install::show_changes_when_due() {
    // No timer stands behind this: a change 100 ms after the last showing waits for a later call
    // that finds 250 ms gone, or for the end of the run.
    if (!pacing_screen || std::chrono::steady_clock::now() - shown_at >= screen_pace) show_changes();
}

void dlg_install::show_changes() {
    shown_at = std::chrono::steady_clock::now();
    if (!unshown.log.empty()) {
        HWND const log = item(IDC_LOG);
        // A start past the end of the text puts the caret at the end, so that the next message
        // appends instead of replacing a selection.
        SendMessageW(log, EM_SETSEL, 0x7FFFFFFF, -1);
        SendMessageW(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(unshown.log.c_str()));
        // Counts append_log calls, not line breaks in the text.
        SendMessageW(log, EM_LINESCROLL, 0, unshown.log_appends);
        unshown.log.clear();
        unshown.log_appends = 0;
    }
    if (unshown.percent) {
        shown_percent = *std::exchange(unshown.percent, std::nullopt);
        SendMessageW(item(IDC_PROGRESS), PBM_SETPOS, static_cast<WPARAM>(shown_percent), 0);
        kiv::raise_win_event(EVENT_OBJECT_VALUECHANGE, item(IDC_PROGRESS));
    }
    if (unshown.status) show_run_status(*std::exchange(unshown.status, std::nullopt));
}

// The installation changes the line for every file it writes: a screen
// reader hears of one change a second at most, and of the last one when the
// run ends.
void dlg_install::show_run_status(std::wstring const& text) {
    set_item_text(IDC_STATUS, text);
    auto const now = std::chrono::steady_clock::now();
    // With changes shown at 0, 0.4 and 1.1 seconds, the first and third are told. The second
    // leaves status_told_at alone, so a steady stream of changes cannot put off the next
    // announcement.
    if (status_told_at && now - *status_told_at < status_pace) {
        status_untold = true;
        return;
    }
    status_told_at = now;
    status_untold = false;
    kiv::raise_win_event(EVENT_OBJECT_NAMECHANGE, item(IDC_STATUS));
}

void dlg_install::pump_messages() {
    // Gives waiting changes a chance to show even when the procedure reports nothing new.
    show_changes_when_due();
    ::pump_messages(handle() ? GetParent(handle()) : nullptr);
}

void pump_messages(HWND frame) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Leaves at once, as the loop would otherwise fetch the reposted WM_QUIT again and
            // never end.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        // A message that IsDialogMessageW has handled is already dispatched and must not be
        // dispatched twice.
        if (frame && IsDialogMessageW(frame, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}
