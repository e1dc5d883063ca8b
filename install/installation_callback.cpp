#include "install/installation_callback.h"

#include "app/session.h"
#include "app/text_ids.h"
#include "app/texts.h"
#include "install/compress_error.h"
#include "install/installation_rules.h"
#include "winsys/users_access.h"

#include <exception>
#include <filesystem>

namespace {

using result = notification::result;

constexpr wchar_t line_end[] = L"\r\n";

// Modify without execute, for the local Users group on every data file.
constexpr std::uint32_t data_file_access = 0x13019F;

void open_to_users(std::wstring const& path) {
    try {
        kiv::grant_users_access(path, data_file_access, 0);
    } catch (std::exception const&) {
        // A file that keeps its rights is still installed.
    }
}

bool file_exists(std::wstring const& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

result on_started(installation_run& run) {
    run.page.set_status(load_text(text_preparing));
    run.page.append_log(load_text(text_preparing));
    // Usually done while the user read the pages; otherwise waited for as
    // the extraction waits between notifications.
    bool const sound = run.verification.result([&run] {
        run.page.pump_messages();
        run.cursor.again();
    });
    if (!sound) throw_compress_error(compress_errc::verification_failed);
    run.page.append_log(load_text(text_log_ok) + line_end);
    return result::proceed;
}

result on_file_begin(installation_run& run, payload_entry const& entry) {
    install_session& session = run.session;
    std::wstring const& destination = entry.destination;
    bool copy_backup = false;
    switch (entry.kind) {
    case main_program: run.main_program_path = destination; break;
    case uninstaller: run.uninstaller_path = destination; break;
    case shared_data:
        copy_backup = true;
        switch (shared_data_decision(session.installed_state, session.uninstall_log.old_records(), destination,
                                     file_exists(destination))) {
        case shared_data_action::leave_recorded:
            open_to_users(destination);
            return result::skip;
        case shared_data_action::leave_and_record:
            session.uninstall_log.add_file(destination, shared_data, true);
            session.uninstall_log.complete_last(true, L"");
            open_to_users(destination);
            return result::skip;
        case shared_data_action::install: break;
        }
        break;
    case sample:
        if (session.installed_state == older_installed) return result::skip;
        break;
    case runtime_setup: run.temporary_files.push_back(destination); break;
    default: break;
    }
    std::wstring const text = format_text(load_text(text_copying_file), destination);
    if (entry.kind != runtime_setup)
        session.uninstall_log.add_file(destination, static_cast<std::uint8_t>(entry.kind), copy_backup);
    run.page.set_status(text);
    run.page.append_log(text);
    return result::proceed;
}

result on_file_end(installation_run& run, payload_entry const& entry) {
    if (entry.kind == shared_data) open_to_users(entry.destination);
    if (entry.kind != runtime_setup) run.session.uninstall_log.complete_last(true, L"");
    run.page.append_log(load_text(text_log_ok) + line_end);
    return result::proceed;
}

result on_failed(installation_run& run, notification::failed const& failure) {
    run.session.uninstall_log.complete_last(false, L"");
    run.page.append_log(load_text(text_log_failed) + line_end);
    run.page.set_status(
        format_text(load_text(text_installation_failed), installation_error_code_text(failure.error)));
    return result::abort;
}

result dispatch(installation_run& run, notification const& event) {
    switch (event.index()) {
    case 0: return on_started(run);
    case 2: return on_file_begin(run, *std::get<notification::file_begin>(event).entry);
    case 3: return on_file_end(run, *std::get<notification::file_end>(event).entry);
    case 4: {
        auto const& progress = std::get<notification::progress>(event);
        run.page.set_progress(installation_progress_percent(progress.position, progress.total));
        return result::proceed;
    }
    case 5: return on_failed(run, std::get<notification::failed>(event));
    default: return result::proceed;  // finished
    }
}

}  // namespace

notification::result handle_notification(installation_run& run, notification const& event) {
    result const answer = dispatch(run, event);
    bool const due = run.pacer.due(GetTickCount64());
    if (due || !std::holds_alternative<notification::progress>(event)) {
        run.page.pump_messages();
        run.cursor.again();
    }
    return answer;
}
