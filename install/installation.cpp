#include "install/installation.h"

#include "install/directx_step.h"
#include "install/install_session.h"
#include "install/installation_callback.h"
#include "install/installation_rules.h"
#include "install/folder_rules.h"
#include "payload/decoded_spool.h"
#include "payload/payload.h"
#include "payload/payload_verification.h"
#include "install/registration_run.h"
#include "install/shortcut.h"
#include "install/uninstall_entry.h"
#include "product/product.h"
#include "product/product_path.h"
#include "product/text_ids.h"
#include "product/texts.h"
#include "undo/backup.h"
#include "undo/interrupted_runs.h"
#include "undo/journal_file.h"
#include "records/log_format.h"
#include "records/same_path.h"
#include "text/path_text.h"
#include "language/current_error_text.h"
#include "winsys/file_system.h"
#include "winsys/known_folders.h"
#include "guarded_files/folder_rights.h"
#include "winsys/kernel_handle.h"
#include "guarded_files/link_guard.h"
#include "guarded_files/object_handle.h"
#include "guarded_files/protected_folder.h"
#include "winsys/stop_point.h"
#include "winsys/trace.h"

#include <windows.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <memory>
#include <utility>

namespace {

constexpr wchar_t line_end[] = L"\r\n";

std::string_view substitute_payload;

std::string_view installation_payload() {
    return substitute_payload.data() ? substitute_payload : payload_resource_bytes();
}

// The verification of the payload that the installation extracts, kept for
// every run of the process.
std::unique_ptr<payload_verification> verification;
decoded_store_maker store_maker;  // a test's, in place of the spool

payload_verification& current_verification() {
    std::string_view const payload = installation_payload();
    if (!verification || verification->payload().data() != payload.data() ||
        verification->payload().size() != payload.size())
        verification = std::make_unique<payload_verification>(
            payload, store_maker ? store_maker : [] { return open_decoded_spool(); });
    return *verification;
}

// The bytes that the verification kept, unless the installation's files
// need their room: on a nearly full disk they are let go, and the
// extraction decompresses the payload again instead.
decoded_payload const* kept_bytes(payload_verification& verified, std::wstring const& install_folder) {
    decoded_payload* kept = verified.decoded();
    if (kept && !kept->not_kept_because().empty())
        kiv::trace_warning(L"The payload's decompressed bytes could not be kept: " + kept->not_kept_because() +
                           L"; the payload is decompressed again");
    if (!kept || !kept->complete()) return nullptr;
    std::wstring const drive = drive_of(install_folder);
    std::error_code error;
    auto const room = std::filesystem::space(kiv::native_path(drive.empty() ? install_folder : drive + L"\\"), error);
    if (!error && room.available < kept->size() + decoded_spool_reserve) {
        kiv::trace_info(L"Little room on the installation's drive: the kept bytes are let go and the payload "
                        L"is decompressed again");
        kept->release();
        return nullptr;
    }
    kiv::trace_info(L"The files come from the decompressed bytes kept in \"" + kept->place() + L"\"");
    return kept;
}

// The kept bytes serve one extraction: their file goes once it is over (a
// second run after a failure decompresses the payload again).
void release_kept_bytes(payload_verification& verified) {
    if (decoded_payload* kept = verified.decoded()) kept->release();
}

std::wstring result_line(bool ok) { return load_text(ok ? text_log_ok : text_log_failed) + line_end; }

// Undoes the run. What cannot be undone (a folder someone else put a file
// into, a file in use) is listed on the page with the place where its
// original is kept; the failure already shown on the status line stands.
// Returns the backups of the originals that still wait in the working folder.
std::vector<std::wstring> roll_back(installation_page& page, install_session& session) {
    kiv::trace_info(L"Rolling back the run");
    auto const failures = session.uninstall_log.rollback();
    for (auto const& line : kiv::undo_failure_lines(failures)) {
        kiv::trace_warning(L"Rollback: " + line);
        page.append_log(line + line_end);
    }
    std::vector<std::wstring> kept;
    for (auto const& failure : failures)
        if (!failure.backup.empty()) kept.push_back(failure.backup);
    return kept;
}

// The working folder goes with whatever is in it (the DirectX engine may
// leave files of its own there); nothing in it is followed out of it.
void delete_working_folder(kiv::held_protected_folder& work) {
    work.release();
    kiv::remove_tree_below(std::wstring(parent_of(work.path())), work.path());
}

// Makes a file of the installation folder read-only, on its handle opened
// relative to the held folder; a failure is ignored. The file is noted
// first, so that a rollback or the undoing of a stopped run clears the
// attribute before removing it.
void make_read_only(kiv::uninstall_log& log, std::wstring const& install_folder, std::wstring const& path) {
    if (path.empty() || !log.note_read_only(path)) return;
    kiv::set_read_only_below(install_folder, path, true);
}

// One link to the main program in `folder`; false when it was not made.
bool create_link(kiv::uninstall_log& log, bool on_desktop, std::wstring const& folder,
                 std::wstring const& main_program) {
    try {
        if (!log.add_shortcut(on_desktop, folder, shortcut_path(main_program, folder, product_full_name()))) {
            log.complete_last(false, L"");
            return false;
        }
        log.complete_last(true, create_shortcut(main_program, folder, product_full_name()));
        kiv::trace_info(L"Shortcut made in \"" + folder + L"\"");
        return true;
    } catch (std::exception const& failure) {
        kiv::trace_failure(L"Making the shortcut in \"" + folder + L"\"", failure);
        log.complete_last(false, L"");
        return false;
    }
}

void create_shortcuts(installation_page& page, install_session& session, std::wstring const& main_program) {
    if (!session.start_menu_shortcut && !session.desktop_shortcut) return;
    page.set_status(load_text(text_creating_shortcuts));
    page.append_log(load_text(text_creating_shortcuts));
    bool ok = true;
    if (session.start_menu_shortcut)
        ok = create_link(session.uninstall_log, false, session.shortcut_folder, main_program) && ok;
    if (session.desktop_shortcut) {
        // Without a desktop folder there is nowhere to put the link (and a
        // relative name would land in the current folder).
        std::wstring const desktop = standard_folder(standard_folder_id::desktop);
        if (desktop.empty()) kiv::trace_warning(L"No desktop folder: no shortcut on the desktop");
        ok = !desktop.empty() && create_link(session.uninstall_log, true, desktop, main_program) && ok;
    }
    page.append_log(result_line(ok));
}

// A failed run leaves nothing of itself: its changes and its temporary files,
// unless originals that could not be put back still wait in the working
// folder, where the page names them.
void undo_run(installation_page& page, install_session& session, kiv::held_protected_folder& work) {
    std::vector<std::wstring> const kept = roll_back(page, session);
    if (kept.empty()) {
        delete_working_folder(work);
        return;
    }
    work.release();
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator(work.path(), error)) {
        std::wstring const path = entry.path().wstring();
        if (std::any_of(kept.begin(), kept.end(), [&](std::wstring const& k) { return kiv::same_path(k, path); }))
            continue;
        if (entry.is_directory(error) && !entry.is_symlink(error)) {
            kiv::remove_tree_below(work.path(), path);
        } else {
            try {
                kiv::remove_below(work.path(), path);
            } catch (std::exception const&) {
                // Left in the folder with the originals.
            }
        }
    }
}

void report_folder_failure(installation_page& page, std::error_code const& error) {
    std::wstring const message = format_text(load_text(text_installation_failed), installation_error_code_text(error));
    page.set_status(message);
    page.append_log(message + line_end);
}

// The installation folder, held from the root of its drive to its end for
// the whole run: no folder on the way is a link, and none can be renamed or
// replaced while the run writes, checks or starts what is in it.
//
// A folder made for the product gets the rights of Program Files
// (administrators and the system change it, users read and run it), also
// where the person typed a folder outside Program Files, whose rights would
// let every user change the program that then runs elevated; each missing
// folder is made relative to the deepest one held and held by the handle of
// the call that made it, never one that someone else made meanwhile.
//
// An installation folder that existed before this run may have been made by
// anyone (the folder dialog's tail is predictable): it is used only when its
// owner and rights keep it to the administrators as a folder made here is
// kept, since the program, the uninstaller and the log written into it later
// run or are trusted elevated; the rights are read from the handle that
// holds it. False, with a message on the page, when it is refused.
bool hold_installation_folder(installation_page& page, install_session& session,
                              std::optional<kiv::folder_chain>& held) {
    std::wstring const& folder = session.install_folder;
    std::error_code error;
    try {
        held.emplace(L"", folder);
        if (held->complete()) {
            if (!kiv::folder_kept_by_administrators(held->held_folder(folder), folder, kiv::guarded_rights::contents))
                error = std::error_code(ERROR_ACCESS_DENIED, std::system_category());
        } else {
            error = session.uninstall_log.create_folders(*held, true);
            if (error == std::errc::file_exists) error = std::error_code(ERROR_ALREADY_EXISTS, std::system_category());
        }
    } catch (std::filesystem::filesystem_error const& failure) {
        kiv::trace_failure(L"Holding the installation folder", failure);
        error = failure.code();
    }
    if (!error) {
        kiv::trace_info(L"Installation folder \"" + folder + L"\" held from its drive's root");
        return true;
    }
    if (error == std::error_code(ERROR_ACCESS_DENIED, std::system_category()))
        kiv::trace_failure(L"Taking the existing installation folder", L"owner or rights not kept to the administrators",
                           folder, error);
    else
        kiv::trace_failure(L"Making the installation folder", L"", folder, error);
    held.reset();
    report_folder_failure(page, error);
    if (error.category() == std::system_category())
        page.append_log(folder + line_end + error_text(static_cast<DWORD>(error.value())) + line_end);
    return false;
}

// The working folder of the run, which also keeps the backups: made new
// (never one that exists), protected and held for the whole run.
std::optional<kiv::held_protected_folder> make_working_folder(installation_page& page, install_session& session) {
    std::wstring error_text;
    if (kiv::make_working_folder_name(session.work_folder, error_text)) {
        try {
            kiv::trace_info(L"Making and holding the working folder \"" + session.work_folder + L"\"");
            return std::optional<kiv::held_protected_folder>(std::in_place, session.work_folder);
        } catch (std::system_error const& error) {
            kiv::trace_failure(L"Making the working folder", error);
            error_text = installation_error_code_text(error.code());
        }
    } else {
        kiv::trace(kiv::trace_level::failure, L"No working folder: " + error_text);
    }
    std::wstring const message = format_text(load_text(text_installation_failed), error_text);
    page.set_status(message);
    page.append_log(message + line_end);
    return std::nullopt;
}

// The run's journal in its working folder, and the registry's mark that
// names the folder while the run changes the machine (undo/interrupted_runs.h).
bool journal_runs = true;

struct journal_of_run {
    explicit journal_of_run(kiv::held_protected_folder const& work)
        : file(work.handle(), work.path()), journal(file), marker(work.path()) {}
    kiv::journal_file file;
    kiv::run_journal journal;
    kiv::run_marker marker;
};

// Starts the journal; false, with the failure on the page, when it cannot
// be kept (the run then changes nothing).
bool start_journal(installation_page& page, kiv::held_protected_folder const& work,
                   std::unique_ptr<journal_of_run>& out) {
    if (!journal_runs) return true;
    try {
        out = std::make_unique<journal_of_run>(work);
        kiv::trace_info(L"Journal of the run started in \"" + work.path() + L"\", with its mark in the registry");
        return true;
    } catch (std::system_error const& error) {
        kiv::trace_failure(L"Starting the journal of the run", error);
        report_folder_failure(page, error.code());
    }
    return false;
}

}  // namespace

bool keep_run_journals(bool keep) { return std::exchange(journal_runs, keep); }

std::string_view substitute_installation_payload(std::string_view bytes) {
    verification.reset();  // other bytes may come at the same place
    return std::exchange(substitute_payload, bytes);
}

decoded_store_maker replace_decoded_store_maker(decoded_store_maker maker) {
    verification.reset();
    return std::exchange(store_maker, std::move(maker));
}

void start_payload_verification() { current_verification(); }

void stop_payload_verification() { verification.reset(); }

bool payload_verification_finished() { return verification && verification->done(); }

bool run_installation(installation_page& page, install_session& session) {
    wait_cursor const cursor;
    kiv::trace_info(L"Installation into \"" + session.install_folder + L"\"; Start menu shortcut: " +
                    (session.start_menu_shortcut ? L"yes" : L"no") + L", desktop shortcut: " +
                    (session.desktop_shortcut ? L"yes" : L"no"));
    page.append_log(installation_separator());
    page.set_status(load_text(text_preparing));

    std::optional<kiv::held_protected_folder> work = make_working_folder(page, session);
    if (!work) return false;
    std::unique_ptr<journal_of_run> journal;
    if (!start_journal(page, *work, journal)) {
        delete_working_folder(*work);
        return false;
    }
    session.uninstall_log.keep_backups_in(work->path());
    session.uninstall_log.keep_journal(journal ? &journal->journal : nullptr);
    // The folder is gone after the run; a later run makes its own.
    struct backups_of_this_run {
        kiv::uninstall_log& log;
        ~backups_of_this_run() {
            log.keep_backups_in({});
            log.keep_journal(nullptr);
        }
    } const backups{session.uninstall_log};
    // The run's end, whether completed or undone: the journal is closed so
    // that the working folder can go, and the mark goes last, once nothing
    // of the run is left to finish.
    auto const close_journal = [&journal] {
        if (journal) journal->file.close();
    };
    auto const end_run = [&journal] {
        if (journal) journal->marker.remove();
    };
    std::optional<kiv::folder_chain> install_folder;  // held from its drive's root to the end of the run
    auto const fail = [&] {
        kiv::trace(kiv::trace_level::failure, L"The installation failed");
        close_journal();
        install_folder.reset();  // so that a folder the run made can go
        undo_run(page, session, *work);
        end_run();
        return false;
    };
    kiv::stop_point("started");
    if (!hold_installation_folder(page, session, install_folder)) return fail();
    kiv::stop_point("folder");
    page.show_progress();

    std::string_view const bytes = installation_payload();
    memory_istream payload(bytes.data(), bytes.size());
    installation_run run{page, session, current_verification(), cursor, {}, {}, {}};
    std::wstring const sample_folder = format_text(load_text(text_examples), product_name);
    if (!extract_payload(payload, session.install_folder, sample_folder, session.work_folder,
                         [&run](notification event) { return handle_notification(run, event); },
                         [&] { return kept_bytes(run.verification, session.install_folder); }, &*install_folder)) {
        release_kept_bytes(run.verification);
        return fail();  // the callback has shown the failure
    }
    release_kept_bytes(run.verification);

    make_read_only(session.uninstall_log, session.install_folder, run.main_program_path);
    make_read_only(session.uninstall_log, session.install_folder, run.uninstaller_path);
    create_shortcuts(page, session, run.main_program_path);
    run_directx_step(page, session);

    page.set_status(load_text(text_writing_registry));
    page.append_log(load_text(text_writing_registry));
    bool registry_ok = write_uninstall_entry(session.uninstall_log, run.uninstaller_path, run.main_program_path);
    kiv::stop_point("uninstall_key");
    try {
        if (!session.uninstall_log.note_product_path(kiv::save_product_path()))
            throw std::system_error(std::make_error_code(std::errc::io_error));
        kiv::record_product_path(run.main_program_path);
        kiv::trace_info(L"Product path recorded: \"" + run.main_program_path + L"\"");
    } catch (std::exception const& failure) {
        kiv::trace_failure(L"Recording the product's path", failure);
        fail();
        page.append_log(result_line(false));
        page.set_status(format_text(load_text(text_installation_failed), std::wstring(L"-1")));
        return false;
    }
    kiv::stop_point("product_path");
    if (!run_registration(run.main_program_path, session, *install_folder)) registry_ok = false;
    page.append_log(result_line(registry_ok));

    page.set_status(load_text(text_writing_installation_data));
    page.append_log(load_text(text_writing_installation_data));
    // The log goes next to the uninstaller, which reads it; a payload
    // without one leaves it in the installation folder.
    std::wstring const log_folder =
        run.uninstaller_path.empty() ? session.install_folder : std::wstring(parent_of(run.uninstaller_path));
    bool const written = session.uninstall_log.write(join_path(log_folder, kiv::log_format::file_name),
                                                     session.install_folder, session.shortcut_folder);
    kiv::trace(written ? kiv::trace_level::info : kiv::trace_level::failure,
               std::wstring(written ? L"Uninstall log written: \"" : L"Uninstall log not written: \"") +
                   join_path(log_folder, kiv::log_format::file_name) + L"\"");
    page.append_log(result_line(written));

    kiv::stop_point("done");
    close_journal();
    delete_working_folder(*work);
    end_run();
    kiv::trace_info(L"Installation complete; the working folder and the mark of the run are removed");
    page.set_status(format_text(load_text(text_click_continue), load_text(text_next)));
    return true;
}
