#include "uninstaller/uninstaller.h"

#include "product/application_id.h"
#include "product/message_box.h"
#include "product/product.h"
#include "product/run_command.h"
#include "product/running_product.h"
#include "product/shared_objects.h"
#include "product/text_ids.h"
#include "product/texts.h"
#include "earlier_installation/earlier_installation.h"
#include "records/file_sums.h"
#include "undo/interrupted_runs.h"
#include "records/log_format.h"
#include "product/run_report.h"
#include "product/setup_lock.h"
#include "undo/uninstall_log.h"
#include "text/path_text.h"
#include "uninstaller/installation_folder.h"
#include "uninstaller/self_removal.h"
#include "uninstaller/undo_steps.h"
#include "uninstaller/uninstall_plan.h"
#include "uninstaller/uninstall_records.h"
#include "uninstaller/uninstall_roots.h"
#include "winsys/access_token.h"
#include "language/current_error_text.h"
#include "language/language.h"
#include "winsys/module_path.h"
#include "winsys/named_objects.h"
#include "winsys/system_library.h"
#include "product/run_header.h"
#include "winsys/trace.h"

#include <exception>
#include <optional>

report_texts final_texts() {
    return {load_text(text_uninstall_complete), load_text(text_not_removed),
            load_text(text_kept),           load_text(text_more_items),
            load_text(text_removed_at_restart), load_text(text_not_completely_removed),
            load_text(text_removed_after_exit)};
}

namespace {

// The lines the log could not give are failures of their own.
void report_unreadable_lines(uninstall_records const& log, uninstall_outcome& outcome) {
    for (unreadable_line const& line : log.unreadable_lines)
        outcome.failed.push_back(
            {format_text(load_text(text_unreadable_log_line), std::to_wstring(line.number)), line.text});
}

// The removal itself, once the report is open.
int remove_installation(uninstall_command const& command, std::wstring const& module, kiv::run_report& report) {
    std::wstring const title = uninstaller_long_title();
    bool const quiet = command.quiet;
    // A message: in a box when a person is there, in the report always.
    auto const tell = [&](std::wstring const& text, UINT flags) {
        report.line(text);
        if (!quiet) message_box(text, title, flags);
    };

    // No setup program of the product may work at the same time.
    kiv::setup_lock setup_mutex(application_id());
    if (!setup_mutex.try_lock()) {
        report.line(error_text(ERROR_BUSY));
        if (!quiet) error_box(ERROR_BUSY);
        return quiet ? exit_another_setup_running : exit_nothing_done;
    }
    if (!kiv::is_administrator()) {
        tell(load_text(text_administrator_needed), MB_OK | MB_ICONWARNING);
        return quiet ? exit_install_failure : exit_nothing_done;
    }
    // An installation that a stop interrupted is finished first: it may be
    // an update of the installation about to be removed.
    if (std::vector<std::wstring> const finished = kiv::finish_interrupted_runs(); !finished.empty()) {
        std::wstring text;
        for (auto const& line : finished) {
            report.line(line);
            text += (text.empty() ? L"" : L"\n") + line;
        }
        if (!quiet) message_box(text, title, MB_OK | MB_ICONINFORMATION);
    }
    // Only from the registered installation folder, and only while the
    // administrators keep it: a log anywhere else may be anyone's. The folder
    // stays held until the run ends, and is no current folder of this
    // process, which would keep it from being removed.
    SetCurrentDirectoryW(kiv::system_folder_path().c_str());
    installation_folder folder = hold_installation_folder(module);
    if (folder.verdict != folder_verdict::accepted) {
        kiv::trace(kiv::trace_level::failure,
                   L"Refused: \"" + folder.path +
                       (folder.verdict == folder_verdict::not_kept
                            ? L"\" is the registered installation folder, but its owner or rights let others than "
                              L"the administrators change it"
                            : L"\" is not the installation folder that the machine's registry names (or it cannot be "
                              L"held)"));
        tell(format_text(load_text(text_not_installation_folder), product_full_name(), folder.path),
             MB_OK | MB_ICONWARNING);
        return quiet ? exit_install_failure : exit_nothing_done;
    }
    // Every path to its folder counts as the same: its records are compared
    // with the folder's final path.
    std::wstring const program = join_path(folder.path, file_name_of(module));
    std::wstring const log_path = join_path(folder.path, kiv::log_format::file_name);
    kiv::trace_info(L"Installation folder \"" + folder.path + L"\" held; reading the uninstall log \"" + log_path + L"\"");
    uninstall_records const log = read_uninstall_records(log_path);
    if (!log.readable) {
        kiv::trace(kiv::trace_level::failure, L"The uninstall log cannot be read");
        tell(format_text(load_text(text_log_unreadable), log_path), MB_OK | MB_ICONWARNING);
        return quiet ? exit_install_failure : exit_no_log;
    }
    if (quiet) {
        // Nobody can close the product: the run ends.
        if (std::optional<std::wstring> const running = running_product_text()) {
            report.line(*running);
            return exit_install_failure;
        }
    } else {
        if (message_box(format_text(load_text(text_confirm_uninstall), product_full_name()), title,
                        MB_YESNO | MB_ICONQUESTION) != IDYES)
            return exit_nothing_done;
        if (!wait_for_product_to_end(title)) return exit_nothing_done;
    }

    uninstall_outcome outcome;
    report_unreadable_lines(log, outcome);
    std::vector<undo_step> steps = plan_uninstall(log.records, program);
    confine_to_roots(steps, uninstall_roots(program));
    kiv::trace_info(L"Removing " + std::to_wstring(steps.size()) + L" recorded items");
    carry_out(steps, kiv::file_sums::read(kiv::file_sums_path(log_path)), outcome);
    forget_removed_product(outcome);
    // What is left (files in use until the restart, files that could not be
    // removed) stays in the log, and the uninstaller and its entry stay
    // with it, so that it can be run again.
    bool const all_removed = outcome.left.empty();
    if (all_removed) {
        remove_own_uninstall_key(program, outcome);
        // Before the message, so that it tells what was done and what waits.
        remove_after_exit(folder.handle, program, folder_levels_after_exit(steps, program),
                          kiv::language_state().language_index, quiet, outcome);
    } else {
        auto const still_there = [](std::wstring const& path) {
            return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
        };
        kiv::log_format::header_fields const& header = log.header;
        if (!kiv::write_log_file(log_path, header.previous_identity, L"", header.install_folder,
                                 header.shortcut_folder, remaining_records(log.records, outcome.left, program, still_there)))
            outcome.failed.push_back({log_path, {}});
    }

    bool const complete = outcome.failed.empty() && outcome.scheduled.empty();
    tell(report_text(outcome, final_texts(), product_full_name()),
         MB_OK | (complete ? MB_ICONINFORMATION : MB_ICONWARNING));
    if (!quiet) return complete ? exit_removed : exit_incomplete;
    // Only a restart is missing: Windows Installer's "success, restart required".
    if (outcome.failed.empty() && !outcome.scheduled.empty()) return exit_restart_required;
    return complete ? exit_success : exit_install_failure;
}

}  // namespace

int run_uninstaller(uninstall_command const& command) {
    std::wstring const module = kiv::module_file_name(nullptr);
    // The language the product was installed in, as the installer chose it.
    kiv::set_language(kiv::user_language_index(kiv::product_language_set));
    take_earlier_language();
    std::optional<kiv::run_report> report;
    try {
        report.emplace(command.log_file);
    } catch (std::exception const&) {
        // The log that the administrator asked for cannot be written.
        return command.quiet ? exit_install_failure : exit_nothing_done;
    }
    trace_run_header(L"uninstaller");
    int const code = remove_installation(command, module, *report);
    trace_exit_code(code);
    return code;
}
