#include "install/installation.h"

#include "app/product.h"
#include "app/session.h"
#include "app/text_ids.h"
#include "app/texts.h"
#include "install/directx_step.h"
#include "install/installation_callback.h"
#include "install/installation_rules.h"
#include "install/known_folders.h"
#include "install/path_text.h"
#include "install/payload.h"
#include "install/payload_verification.h"
#include "install/registration_run.h"
#include "install/shortcut.h"
#include "install/uninstall_entry.h"
#include "records/backup.h"
#include "records/log_format.h"
#include "winsys/product_path.h"

#include <windows.h>

#include <exception>
#include <filesystem>
#include <memory>

namespace {

constexpr wchar_t line_end[] = L"\r\n";

std::string_view substitute_payload;

std::string_view installation_payload() {
    return substitute_payload.data() ? substitute_payload : payload_resource_bytes();
}

// The verification of the payload that the installation extracts, kept for
// every run of the process.
std::unique_ptr<payload_verification> verification;

payload_verification& current_verification() {
    std::string_view const payload = installation_payload();
    if (!verification || verification->payload().data() != payload.data() ||
        verification->payload().size() != payload.size())
        verification = std::make_unique<payload_verification>(payload);
    return *verification;
}

std::wstring result_line(bool ok) { return load_text(ok ? text_log_ok : text_log_failed) + line_end; }

// Undoes the run. A record that cannot be undone (a folder someone else put
// a file into) stops the rollback; its records stay in the log for a later
// run, and the failure already shown on the page stands.
void roll_back(install_session& session) {
    try {
        session.uninstall_log.rollback();
    } catch (std::exception const&) {
    }
}

// Last first, so the working folder's files go before the folder; a
// deletion that fails is not tried again.
void delete_temporary_files(std::vector<std::wstring> const& files) {
    for (auto file = files.rbegin(); file != files.rend(); ++file) {
        std::error_code ec;
        std::filesystem::remove(*file, ec);
    }
}

// Sets or clears the read-only attribute; nothing is written when it is
// already as wanted, and a failure is ignored.
void set_read_only(std::wstring const& path, bool read_only) {
    if (path.empty()) return;
    DWORD const attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || bool(attributes & FILE_ATTRIBUTE_READONLY) == read_only) return;
    DWORD const others = attributes & ~(FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW(path.c_str(), read_only ? others | FILE_ATTRIBUTE_READONLY : others ? others : FILE_ATTRIBUTE_NORMAL);
}

// One link to the main program in `folder`; false when it was not made.
bool create_link(kiv::uninstall_log& log, bool on_desktop, std::wstring const& folder,
                 std::wstring const& main_program) {
    try {
        log.add_shortcut(on_desktop, folder);
        log.complete_last(true, create_shortcut(main_program, folder, product_full_name()));
        return true;
    } catch (std::exception const&) {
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
        ok = !desktop.empty() && create_link(session.uninstall_log, true, desktop, main_program) && ok;
    }
    page.append_log(result_line(ok));
}

// A failed run leaves nothing of itself: its changes and its temporary files.
void undo_run(install_session& session, std::vector<std::wstring> const& temporary_files) {
    roll_back(session);
    delete_temporary_files(temporary_files);
}

}  // namespace

void substitute_installation_payload(std::string_view bytes) {
    verification.reset();  // other bytes may come at the same place
    substitute_payload = bytes;
}

void start_payload_verification() { current_verification(); }

void stop_payload_verification() { verification.reset(); }

bool run_installation(installation_page& page) {
    install_session& session = get_session();
    wait_cursor const cursor;
    page.append_log(installation_separator());
    page.set_status(load_text(text_preparing));

    std::wstring error_text;
    if (!kiv::make_working_folder_name(session.work_folder, error_text)) {
        std::wstring const message = format_text(load_text(text_installation_failed), error_text);
        page.set_status(message);
        page.append_log(message + line_end);
        return false;
    }
    page.show_progress();

    std::string_view const bytes = installation_payload();
    memory_istream payload(bytes.data(), bytes.size());
    installation_run run{page, session, current_verification(), cursor, {}, {}, {session.work_folder}, {}};
    std::wstring const sample_folder = format_text(load_text(text_examples), product_name);
    if (!extract_payload(payload, session.install_folder, sample_folder, session.work_folder,
                         [&run](notification event) { return handle_notification(run, event); })) {
        undo_run(session, run.temporary_files);  // the callback has shown the failure
        return false;
    }

    set_read_only(run.main_program_path, true);
    set_read_only(run.uninstaller_path, true);
    create_shortcuts(page, session, run.main_program_path);
    run_directx_step(page);

    page.set_status(load_text(text_writing_registry));
    page.append_log(load_text(text_writing_registry));
    bool registry_ok = write_uninstall_entry(run.uninstaller_path, run.main_program_path);
    try {
        kiv::record_product_path(run.main_program_path);
    } catch (std::exception const&) {
        // The rollback leaves read-only files in place: these two are this
        // run's own, made read-only above.
        set_read_only(run.main_program_path, false);
        set_read_only(run.uninstaller_path, false);
        undo_run(session, run.temporary_files);
        page.append_log(result_line(false));
        page.set_status(format_text(load_text(text_installation_failed), std::wstring(L"-1")));
        return false;
    }
    if (!run_registration(run.main_program_path, session)) registry_ok = false;
    page.append_log(result_line(registry_ok));

    page.set_status(load_text(text_writing_installation_data));
    page.append_log(load_text(text_writing_installation_data));
    // The log goes next to the uninstaller, which reads it; a payload
    // without one leaves it in the installation folder.
    std::wstring const log_folder =
        run.uninstaller_path.empty() ? session.install_folder : std::wstring(parent_of(run.uninstaller_path));
    bool const written = session.uninstall_log.write(join_path(log_folder, kiv::log_format::file_name),
                                                     session.install_folder, session.shortcut_folder);
    page.append_log(result_line(written));

    delete_temporary_files(run.temporary_files);
    page.set_status(format_text(load_text(text_click_continue), load_text(text_next)));
    return true;
}
