#include "uninstaller/undo_steps.h"

#include "product/product.h"
#include "product/product_path.h"
#include "product/uninstall_entry_values.h"
#include "earlier_installation/earlier_installation.h"
#include "records/same_path.h"
#include "text/file_crc32.h"
#include "uninstaller/class_keys.h"
#include "winsys/stop_point.h"
#include "language/current_error_text.h"
#include "guarded_files/link_guard.h"
#include "winsys/registry.h"
#include "guarded_files/restart_removal.h"
#include "winsys/trace.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

namespace {

bool is_missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

void add_failure(uninstall_outcome& outcome, std::wstring name, DWORD error) {
    if (error)
        kiv::trace_failure(L"Removing", L"", name, std::error_code(static_cast<int>(error), std::system_category()));
    else
        kiv::trace(kiv::trace_level::failure, L"Not removed (a record outside the installation's places or of no known "
                                              L"kind): \"" + name + L"\"");
    outcome.failed.push_back({std::move(name), error ? error_text(error) : std::wstring()});
}

// Deletes the file or empty folder at `path` below `root`, never through a
// link (kiv::remove_below); 0 when it is gone, else the error.
DWORD remove_guarded(std::wstring const& root, std::wstring const& path) {
    try {
        kiv::remove_below(root, path);
        return 0;
    } catch (std::filesystem::filesystem_error const& e) {
        return static_cast<DWORD>(e.code().value());
    }
}

// Deletes a file, read-only or not; one that is gone already is no failure.
// A running program, or a file that another program holds open, waits for
// the next restart where nobody else can swap what the scheduled name leads
// to (kiv::remove_or_schedule); it stays in the log until it is gone. A file
// that may not be deleted (access denied) is a failure, never a wait.
void remove_file(undo_step const& step, uninstall_outcome& outcome) {
    std::wstring const& path = step.path;
    kiv::removal_report const report = kiv::remove_or_schedule(step.root, path);
    switch (report.result) {
    case kiv::removal_result::removed:
    case kiv::removal_result::missing:
        return;
    case kiv::removal_result::at_restart:
        kiv::trace_warning(L"In use: \"" + path + L"\" is removed when Windows restarts");
        outcome.left.push_back(path);
        outcome.scheduled.push_back(path);
        return;
    case kiv::removal_result::failed:
        outcome.left.push_back(path);
        add_failure(outcome, path, report.error);
        return;
    }
}

// A data file, a sample or any file outside the installation folder goes
// only when the companion of the log proves that the product wrote it and
// nobody changed it since.
void remove_data_file(undo_step const& step, std::optional<kiv::file_sums> const& sums,
                      uninstall_outcome& outcome) {
    std::wstring const& path = step.path;
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (!is_missing(GetLastError())) outcome.kept.push_back(path);
        return;
    }
    std::optional<std::uint32_t> crc;
    try {
        crc = file_crc32(path);
    } catch (std::exception const& failure) {
        // Unreadable: nothing proves it unchanged.
        kiv::trace_failure(L"Reading \"" + path + L"\" to compare it with the installed file", failure);
    }
    if (kiv::may_remove_user_file(sums, path, crc)) return remove_file(step, outcome);
    kiv::trace_info(L"Kept: \"" + path + L"\" was changed after the installation or cannot be compared");
    outcome.kept.push_back(path);
}

// A folder goes only when it is empty; one that holds other files stays.
void remove_folder(undo_step const& step, uninstall_outcome& outcome) {
    std::wstring const& path = step.path;
    DWORD const error = remove_guarded(step.root, path);
    if (error == 0 || is_missing(error)) return;
    if (error == ERROR_DIR_NOT_EMPTY) outcome.kept.push_back(path);
    else add_failure(outcome, path, error);
}

// Runs a registry change; an error is a failure named `name`.
template <class Change>
void change_registry(std::wstring const& name, uninstall_outcome& outcome, Change change) {
    try {
        change();
    } catch (std::system_error const& e) {
        add_failure(outcome, name, static_cast<DWORD>(e.code().value()));
    }
}


// The classes key merges the machine's classes and the user's: the keys go
// from both.
void remove_class_keys(uninstall_outcome& outcome) {
    for (std::wstring_view name : product_class_keys) {
        change_registry(L"HKEY_CLASSES_ROOT\\" + std::wstring(name), outcome, [name] {
            for (auto root : {kiv::registry_root::local_machine, kiv::registry_root::current_user})
                if (kiv::registry_key const classes = kiv::open_key(root, L"Software\\Classes"))
                    kiv::delete_tree(classes, std::wstring(name));
        });
    }
}

}  // namespace

void carry_out(std::vector<undo_step> const& steps, std::optional<kiv::file_sums> const& sums,
               uninstall_outcome& outcome) {
    for (undo_step const& step : steps) {
        switch (step.kind) {
        case undo_kind::remove_file: remove_file(step, outcome); break;
        case undo_kind::remove_data_file: remove_data_file(step, sums, outcome); break;
        case undo_kind::remove_folder: remove_folder(step, outcome); break;
        case undo_kind::remove_uninstall_key: break;  // last, once nothing else is left
        case undo_kind::remove_class_keys: remove_class_keys(outcome); break;
        case undo_kind::unknown_record:
        case undo_kind::outside_roots:
        case undo_kind::not_a_shortcut: add_failure(outcome, step.path, 0); break;
        case undo_kind::remove_after_exit:  // the running program itself
        case undo_kind::remove_folder_after_exit: break;
        }
        kiv::stop_point("uninstall_step");
    }
}

void forget_removed_product(uninstall_outcome& outcome) {
    if (!kiv::find_registered_product_path(product_code).empty()) return;
    change_registry(kiv::product_path_record_name(), outcome, [] { kiv::forget_product_path(); });
}

void remove_own_uninstall_key(std::wstring const& own_program, uninstall_outcome& outcome) {
    std::wstring const name = L"HKEY_LOCAL_MACHINE\\" + product_uninstall_key_path();
    std::optional<std::wstring> const command = recorded_uninstall_command();
    if (!command || !names_this_uninstaller(*command, own_program)) {
        // Another installation's entry, or one whose uninstaller cannot be
        // told: it stays.
        bool exists = true;
        try {
            exists = static_cast<bool>(kiv::open_key(kiv::registry_root::local_machine, product_uninstall_key_path()));
        } catch (std::system_error const&) {
        }
        if (exists) outcome.kept.push_back(name);
        return;
    }
    change_registry(name, outcome, [] {
        kiv::registry_key const uninstall =
            kiv::open_key(kiv::registry_root::local_machine, std::wstring(uninstall_key_path));
        if (uninstall) kiv::delete_tree(uninstall, uninstall_entry_key_name());
    });
}
