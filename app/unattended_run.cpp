/*
 * Runs a whole installation from a parsed command line and turns its outcome into an exit code,
 * with a report taking the place of message boxes. run_unattended opens the report and hands it to
 * install, which starts the session, checks the version and the folder, and only then runs the
 * installation. unattended_page passes the installation's output on to the report and, in a
 * passive run, to a small window. A std::exception that leaves install becomes the failure code in
 * run_unattended.
 */
#include "app/unattended_run.h"

#include "app/init_session.h"
#include "guarded_files/folders_on_way.h"
#include "install/install_session.h"
#include "install/installation.h"
#include "product/message_box.h"
#include "product/product.h"
#include "product/text_ids.h"
#include "product/texts.h"
#include "product/run_report.h"
#include "install/folder_rules.h"
#include "install/install_folder_check.h"
#include "ui/passive_window.h"
#include "winsys/known_folders.h"
#include "language/language.h"
#include "winsys/trace.h"
#include "product/run_header.h"

#include <exception>
#include <memory>
#include <optional>

namespace {

// The installation's page for a run without a person: the log box's text
// goes to the report as it comes; a passive run also shows the status and
// the progress in its small window.
class unattended_page final : public installation_page {
public:
    // The window is null in a quiet run. Neither object is owned, so both must outlive the page.
    unattended_page(kiv::run_report& report, passive_window* window) : report_(report), window_(window) {}

    void set_status(std::wstring const& text) override {
        // Kept even without a window, because install reports the last status when the
        // installation fails.
        last_status_ = text;
        if (window_) window_->set_status(text);
    }
    void append_log(std::wstring const& text) override { report_.text(text); }
    void show_progress() override {
        if (window_) window_->show_progress();
    }
    void set_progress(int percent) override {
        if (window_) window_->set_progress(percent);
    }
    void pump_messages() override {
        if (window_) window_->pump_messages();
    }
    // A quiet run has no window, so callers must be ready for a null handle.
    HWND window() const override { return window_ ? window_->handle() : nullptr; }

    std::wstring const& last_status() const { return last_status_; }

private:
    kiv::run_report& report_;
    passive_window* window_;
    std::wstring last_status_;
};

// "/LANG=": a Windows language identifier, else a locale name such as "de".
std::optional<int> chosen_language(std::optional<std::wstring> const& value) {
    if (!value) return std::nullopt;
    // The numeric form is tried first, so a recognised number never reaches the locale lookup.
    if (std::optional<int> index = language_index_of_number(*value)) return index;
    LCID const lcid = LocaleNameToLCID(value->c_str(), 0);
    if (lcid == 0) return std::nullopt;
    // LANGIDFROMLCID keeps the low 16 bits. For example, "de" gives 0x0407, which the language
    // table holds at index 2.
    int const index = kiv::language_index_of_langid(LANGIDFROMLCID(lcid));
    if (index < 0) return std::nullopt;
    return index;
}

int install(setup_command const& command, kiv::run_report& report) {
    // Start-up comes first, since it fills the session that everything below reads. No language
    // code, or an unknown one, arrives as nullopt and leaves the language that start-up settles by
    // itself.
    switch (init_session({&report, chosen_language(command.language)})) {
    case start_result::ready: break;
    case start_result::setup_running: return exit_another_setup_running;
    case start_result::refused: return exit_install_failure;
    }
    install_session& session = get_session();
    if (session.installed_state == newer_installed) {
        report.line(format_text(load_text(text_newer_installed), session.installed_version_text));
        return exit_newer_version_installed;
    }
    // An update or a reinstallation stays in its folder, as in the wizard.
    if (command.install_folder && session.installed_state == not_installed)
        session.install_folder = folder_from_input(*command.install_folder,
                                                   standard_folder(standard_folder_id::program_files));
    // A folder that cannot be one is named with its reason before anything
    // is written, as the wizard's options page does.
    if (folder_check const check = check_install_folder(session.install_folder);
        check.problem != folder_problem::none) {
        kiv::trace(kiv::trace_level::failure, L"Installation folder refused: " +
                                                  install_folder_refusal(session.install_folder, check, L" "));
        report.line(install_folder_refusal(session.install_folder, check, L" "));
        return exit_install_failure;
    }
    // Nobody is there to be told that someone else could rename or replace a
    // folder on the way after the run: the administrator asks for it.
    kiv::changeable_folder const changeable = command.allow_unsafe_folder
                                                  ? kiv::changeable_folder{}
                                                  : kiv::find_changeable_folder_on_way(session.install_folder);
    // An empty path means that no such folder was found, or that the switch skipped the search.
    if (!changeable.path.empty()) {
        kiv::trace(kiv::trace_level::failure,
                   L"Installation folder refused: a folder on its way can be changed by others: \"" + changeable.path +
                       L"\" (" + changeable.reason + L")");
        std::wstring const allowing = L"/" + std::wstring(allow_unsafe_folder_switch);
        report.line(format_text(load_text(text_folder_changeable), changeable.path, product_name) + L" " +
                    format_text(load_text(text_changeable_folder_refused), allowing));
        return exit_install_failure;
    }
    // The options can only take a shortcut away: a desktop choice of false that came from the
    // earlier log is not turned back on.
    if (!command.start_menu_shortcut) session.start_menu_shortcut = false;
    if (!command.desktop_shortcut) session.desktop_shortcut = false;

    // Declared before the page, which holds a plain pointer to it, so the window is destroyed
    // after the page.
    std::optional<passive_window> window;
    if (command.mode == run_mode::passive) window.emplace();
    unattended_page page(report, window ? &*window : nullptr);
    bool const done = run_installation(page, session);
    session.installation_done = done;
    // run_installation answers only true or false, so the last status text has to say where a
    // failed run stopped.
    report.line(done ? load_text(text_installation_complete) : page.last_status());
    return done ? exit_success : exit_install_failure;
}

}  // namespace

int run_unattended(setup_command const& command) {
    // Declared outside both try blocks so that the later handler can still write to the report.
    std::unique_ptr<kiv::run_report> report;
    try {
        report = std::make_unique<kiv::run_report>(command.log_file);
    } catch (std::exception const&) {
        // The log that the administrator asked for cannot be written.
        return exit_install_failure;
    }
    trace_run_header(L"setup program");
    try {
        int const code = install(command, *report);
        trace_exit_code(code);
        return code;
    } catch (std::exception const& failure) {
        kiv::trace_failure(L"The installation", failure);
        // Loading the text or writing the line may throw as well; swallowing that keeps the
        // failure code as the result.
        try {
            report->line(format_text(load_text(text_installation_failed), std::wstring(L"-1")));
        } catch (std::exception const&) {
        }
        trace_exit_code(exit_install_failure);
        return exit_install_failure;
    }
}

int show_command_help() {
    // The option names and exit codes are typed out here instead of being built from the
    // constants, so a change to either needs the same change in this text.
    message_box(L"/quiet or /S\tinstalls without a window or a question\n"
                L"/passive\tinstalls showing only the progress\n"
                L"/D=<folder>\tthe installation folder (the last option; no quotes needed)\n"
                L"/LANG=<code>\tthe language: a code such as de, or a language identifier such as 1031\n"
                L"/NOSTARTMENU\tno shortcut in the Start menu\n"
                L"/NODESKTOP\tno shortcut on the desktop\n"
                L"/LOG=<file>\twrites what the installation does to the file, in UTF-8\n"
                L"/ALLOWUNSAFEFOLDER\tinstalls even where someone other than the administrators could rename or "
                L"replace a folder on the way\n\n"
                L"Exit codes: 0 installed, 1602 cancelled, 1603 failed, 1618 another setup program is running, "
                L"1638 a newer version is installed.",
                installer_long_title(), MB_OK | MB_ICONINFORMATION);
    return exit_success;
}
