#include "uninstaller/undo_steps.h"

#include "app/earlier_installation.h"
#include "app/product.h"
#include "install/uninstall_entry_values.h"
#include "ui/error_text.h"
#include "uninstaller/class_keys.h"
#include "winsys/link_guard.h"
#include "winsys/product_path.h"
#include "winsys/registry.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

namespace {

std::uint64_t time_value(FILETIME time) {
    return std::uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
}

std::optional<WIN32_FILE_ATTRIBUTE_DATA> attribute_data(std::wstring const& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return data;
}

bool is_missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

void add_failure(uninstall_outcome& outcome, std::wstring name, DWORD error) {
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
void remove_file(undo_step const& step, uninstall_outcome& outcome) {
    std::wstring const& path = step.path;
    DWORD error = remove_guarded(step.root, path);
    if (error == 0) return;
    if (error == ERROR_ACCESS_DENIED) {
        DWORD const attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
            !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
            SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
            error = remove_guarded(step.root, path);
            if (error == 0) return;
            SetFileAttributesW(path.c_str(), attributes);
        }
    }
    if (!is_missing(error)) add_failure(outcome, path, error);
}

void remove_data_file(undo_step const& step, std::optional<std::uint64_t> log_written,
                      uninstall_outcome& outcome) {
    std::wstring const& path = step.path;
    auto const data = attribute_data(path);
    if (!data) {
        if (!is_missing(GetLastError())) outcome.kept.push_back(path);
        return;
    }
    std::optional<file_times> const times =
        file_times{time_value(data->ftCreationTime), time_value(data->ftLastWriteTime)};
    if (unchanged_since_installation(times, log_written)) remove_file(step, outcome);
    else outcome.kept.push_back(path);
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

void remove_uninstall_key(uninstall_outcome& outcome) {
    change_registry(L"HKEY_LOCAL_MACHINE\\" + product_uninstall_key_path(), outcome, [] {
        kiv::registry_key const uninstall =
            kiv::open_key(kiv::registry_root::local_machine, std::wstring(uninstall_key_path));
        if (uninstall) kiv::delete_tree(uninstall, uninstall_entry_key_name());
    });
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

std::size_t carry_out(std::vector<undo_step> const& steps, std::optional<std::uint64_t> log_written,
                      uninstall_outcome& outcome) {
    std::size_t folders_after_exit = 0;
    for (undo_step const& step : steps) {
        switch (step.kind) {
        case undo_kind::remove_file: remove_file(step, outcome); break;
        case undo_kind::remove_data_file: remove_data_file(step, log_written, outcome); break;
        case undo_kind::remove_folder: remove_folder(step, outcome); break;
        case undo_kind::remove_uninstall_key: remove_uninstall_key(outcome); break;
        case undo_kind::remove_class_keys: remove_class_keys(outcome); break;
        case undo_kind::unknown_record:
        case undo_kind::outside_roots: add_failure(outcome, step.path, 0); break;
        case undo_kind::remove_after_exit: break;  // the running program itself
        case undo_kind::remove_folder_after_exit: ++folders_after_exit; break;
        }
    }
    return folders_after_exit;
}

void forget_removed_product(uninstall_outcome& outcome) {
    if (!kiv::find_registered_product_path(product_code).empty()) return;
    change_registry(kiv::product_path_record_name(), outcome, [] { kiv::forget_product_path(); });
}

std::optional<std::uint64_t> last_write_time(std::wstring const& path) {
    auto const data = attribute_data(path);
    if (!data) return std::nullopt;
    return time_value(data->ftLastWriteTime);
}
