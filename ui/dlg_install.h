// The install page: a summary of what will be done, then the running
// installation with its progress bar, log and status line. It is the page
// that the installation procedure reports to.
#pragma once

#include "install/installation_page.h"
#include "product/run_report.h"
#include "resources/resource_ids.h"
#include "ui/basic_dialog.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class dlg_install final : public basic_dialog, public installation_page {
public:
    void update_texts() override;
    void on_init() override;
    void on_size(int cx, int cy) override;

    // Writes the summary of the user's choices into the log box, then the
    // notices that start-up left for it.
    void show_summary();
    // A line for the log box's summary (the /LOG= file that cannot be
    // written, say).
    void add_notice(std::wstring const& line) { notices_.push_back(line); }
    // Runs the installation procedure; true when it succeeded.
    bool do_installation();
    // From now on the log box's text, and each run's outcome, also go to
    // `report` (the command line's "/LOG="); null stops that.
    void copy_log_to(kiv::run_report* report) { report_ = report; }

    // installation_page
    void set_status(std::wstring const& text) override;
    void append_log(std::wstring const& text) override;
    void show_progress() override;
    void set_progress(int percent) override;
    void pump_messages() override;
    HWND window() const override { return handle(); }

    // The log box, which holds the focus while the installation runs.
    HWND log_box() const { return item(IDC_LOG); }

private:
    static constexpr std::chrono::seconds status_pace{1};
    // A run changes the page for every file it writes, and painting the
    // changes costs more than the run's own work: during a run the screen
    // shows them together, at most every screen_pace, and all of them when
    // the run ends. The /LOG= file gets each line at once.
    static constexpr std::chrono::milliseconds screen_pace{250};
    struct changes {
        std::wstring log;
        int log_appends = 0;  // each scrolls the box one line
        std::optional<std::wstring> status;
        std::optional<int> percent;
    };

    void show_changes_when_due();
    void show_changes();
    void show_run_status(std::wstring const& text);

    changes unshown;
    bool pacing_screen = false;  // a run is under way
    std::chrono::steady_clock::time_point shown_at{};

    int shown_percent = 0;  // the progress bar's position
    // When a screen reader was last told of a change of the status line
    // during the run, and whether a later change is still untold.
    std::optional<std::chrono::steady_clock::time_point> status_told_at;
    bool status_untold = false;
    kiv::run_report* report_ = nullptr;
    std::vector<std::wstring> notices_;
};

dlg_install& get_install_page();

// The procedure that do_installation runs: run_installation, unless a test
// of the wizard puts a scripted one in its place (null restores it).
using installation_procedure = bool (*)(installation_page&);
void set_installation_procedure(installation_procedure procedure);

// Lets pending window messages through, the dialog keys of `frame` (when
// given) included; a WM_QUIT is posted again so that the frame's modal loop
// ends too.
void pump_messages(HWND frame);
