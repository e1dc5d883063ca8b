#include "install/installation_callback.h"

#include "bzip2/compress_error.h"
#include "install/install_session.h"
#include "install/installation_rules.h"
#include "payload/shell_folder.h"
#include "payload/users_grant_policy.h"
#include "product/text_ids.h"
#include "product/texts.h"
#include "guarded_files/users_access.h"
#include "winsys/stop_point.h"
#include "winsys/trace.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iterator>
#include <system_error>

namespace {

using result = notification::result;

constexpr wchar_t line_end[] = L"\r\n";

// A line of the log box that ends in "Failed": the file or folder is used
// as it is, without opening it to all users.
void note_not_shared(installation_page& page, std::wstring const& path) {
    page.append_log(format_text(load_text(text_opening_to_users), path));
    page.append_log(load_text(text_log_failed) + line_end);
}

// Opens a data file to all users: one that this run wrote, or that an
// earlier installation left (both belong to the administrators), never one
// that someone else put there, nor one in a folder of the installing user's
// own. The folders on the way are held from the entry's base while the
// grant runs, and the owner and the place are checked on the handle that
// the grant is written through (a folder on the way swapped for a link
// after the extraction let it go changes nothing).
void open_to_users(installation_page& page, payload_entry const& entry) {
    std::wstring const& path = entry.destination;
    try {
        switch (decide_users_grant(path, entry.scope)) {
        case users_grant_decision::grant: kiv::grant_users_access_below(entry.guard_base, path, kiv::data_file_entries); break;
        case users_grant_decision::foreign_owner: note_not_shared(page, path); break;
        case users_grant_decision::personal: break;
        }
    } catch (std::exception const& failure) {
        // A file that keeps its rights is still installed.
        kiv::trace_failure(L"Opening \"" + path + L"\" to all users", failure);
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
    if (!run.verification.done()) kiv::trace_info(L"Waiting for the payload's verification to end");
    bool const sound = run.verification.result([&run] {
        run.page.pump_messages();
        run.cursor.again();
    });
    if (!sound) throw_compress_error(compress_errc::verification_failed);
    kiv::trace_info(L"The payload is verified: every block complete and sound");
    run.page.append_log(load_text(text_log_ok) + line_end);
    return result::proceed;
}

// The file's record, its folders made relative to the held `folders` (the
// way from the entry's base to its folder; null when it could not be held,
// and then the record's own attempt reports why).
std::error_code add_file(install_session& session, kiv::folder_chain* folders, payload_entry const& entry,
                         std::uint8_t kind, bool copy_backup) {
    return folders ? session.uninstall_log.add_file(*folders, entry.destination, kind, copy_backup, entry.guard_base)
                   : session.uninstall_log.add_file(entry.destination, kind, copy_backup, entry.guard_base);
}

result on_file_begin(installation_run& run, payload_entry const& entry, kiv::folder_chain* folders) {
    install_session& session = run.session;
    std::wstring const& destination = entry.destination;
    // A folder of the user's own that the user's registry points outside
    // the profile: nothing is written there, and the line says so.
    if (entry.outside_user_profile) {
        kiv::trace_warning(L"Not written: \"" + destination + L"\" lies outside the user's profile");
        run.page.append_log(format_text(load_text(text_copying_file), destination));
        run.page.append_log(load_text(text_log_failed) + line_end);
        return result::skip;
    }
    bool copy_backup = false;
    switch (entry.kind) {
    case main_program: run.main_program_path = destination; break;
    case uninstaller: run.uninstaller_path = destination; break;
    case shared_data:
        copy_backup = true;
        switch (shared_data_decision(session.installed_state, session.uninstall_log.old_records(), destination,
                                     file_exists(destination))) {
        case shared_data_action::leave_recorded:
            open_to_users(run.page, entry);
            return result::skip;
        case shared_data_action::leave_and_record:
            // Left as it is; a copy that cannot be made changes nothing.
            add_file(session, folders, entry, shared_data, true);
            session.uninstall_log.complete_last(true, L"");
            session.uninstall_log.note_found(destination);
            open_to_users(run.page, entry);
            return result::skip;
        case shared_data_action::install: break;
        }
        break;
    case sample:
        if (session.installed_state == older_installed) return result::skip;
        break;
    default: break;
    }
    std::wstring const text = format_text(load_text(text_copying_file), destination);
    run.page.set_status(text);
    run.page.append_log(text);
    // A file that cannot be set aside is never written over: its original
    // could not be put back. The run fails here, before a byte is written.
    if (entry.kind != runtime_setup)
        if (std::error_code const error =
                add_file(session, folders, entry, static_cast<std::uint8_t>(entry.kind), copy_backup))
            throw std::system_error(error, "backup");
    kiv::trace_info(L"Writing \"" + destination + L"\" (" + std::to_wstring(entry.size) + L" bytes)" +
                    (copy_backup ? L", the file there copied aside first" : L""));
    kiv::stop_point("file_begin");
    return result::proceed;
}

result on_file_end(installation_run& run, payload_entry const& entry) {
    if (entry.kind == shared_data) open_to_users(run.page, entry);
    if (entry.kind != runtime_setup) {
        run.session.uninstall_log.complete_last(true, L"");
        // The extraction has checked the written file against this sum.
        run.session.uninstall_log.note_written(entry.destination, entry.crc32);
    }
    wchar_t crc[16] = {};
    std::swprintf(crc, std::size(crc), L"%08X", static_cast<unsigned>(entry.crc32));
    kiv::trace_info(L"Written \"" + entry.destination + L"\": " + std::to_wstring(entry.size) + L" bytes, CRC-32 " +
                    crc + L" checked");
    kiv::stop_point("file_end");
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
    case 2: {
        auto const& begin = std::get<notification::file_begin>(event);
        return on_file_begin(run, *begin.entry, begin.folders);
    }
    case 3: return on_file_end(run, *std::get<notification::file_end>(event).entry);
    case 4: {
        auto const& progress = std::get<notification::progress>(event);
        run.page.set_progress(installation_progress_percent(progress.position, progress.total));
        return result::proceed;
    }
    case 5: return on_failed(run, std::get<notification::failed>(event));
    case 6:
        note_not_shared(run.page, std::get<notification::not_shared>(event).path);
        return result::proceed;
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
