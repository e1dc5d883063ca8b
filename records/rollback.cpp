// Undoing a failed installation from its records, and the end of backups.
#include "records/uninstall_log.h"

#include "records/key_backup.h"
#include "winsys/file_system.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace kiv {

namespace {

// Removes a file or an empty folder; one that is already gone is no error.
std::error_code remove_path(std::wstring const& path) {
    std::error_code ec;
    fs::remove(native_path(path), ec);
    if (ec == std::errc::no_such_file_or_directory) ec.clear();
    return ec;
}

// Undoes one record; the failure, if any, names what stays and where the
// original is kept.
std::optional<uninstall_log::undo_failure> undo(log_record const& record) {
    switch (record.type) {
    case record_type::created_folder:
        if (auto ec = remove_path(record.payload)) return uninstall_log::undo_failure{record.payload, ec, {}};
        return std::nullopt;
    case record_type::uninstall_key:
        if (record.unsaved_original) return std::nullopt;
        if (!restore_uninstall_key(record.backup))
            return uninstall_log::undo_failure{L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                                               std::make_error_code(std::errc::io_error), record.backup};
        if (!record.backup.empty()) {
            std::error_code ec;  // a backup that was put back is no longer needed
            fs::remove(native_path(record.backup), ec);
        }
        return std::nullopt;
    case record_type::class_registration:
        return std::nullopt;
    default:  // files, shortcuts, the DirectX record and the unnamed type 3
        if (record.unsaved_original) return std::nullopt;
        if (auto ec = remove_path(record.payload)) return uninstall_log::undo_failure{record.payload, ec, record.backup};
        if (record.backup.empty()) return std::nullopt;
        std::error_code ec;
        // A shortcut whose path was never learnt cannot take its old file back.
        if (record.payload.empty()) ec = std::make_error_code(std::errc::invalid_argument);
        else move_file(record.backup, record.payload, ec);
        if (ec) return uninstall_log::undo_failure{record.payload.empty() ? record.backup : record.payload, ec,
                                                   record.backup};
        return std::nullopt;
    }
}

}  // namespace

std::vector<uninstall_log::undo_failure> uninstall_log::rollback() {
    pending_ = false;
    std::vector<undo_failure> failures;
    for (auto record = new_records_.rbegin(); record != new_records_.rend(); ++record)
        if (auto failure = undo(*record)) failures.push_back(std::move(*failure));
    new_records_.clear();
    sums_.clear();
    return failures;
}

void uninstall_log::delete_backups() {
    for (auto& record : new_records_) {
        if (record.backup.empty()) continue;
        // A moved program keeps its read-only attribute, which would keep it
        // from being deleted.
        set_file_attributes(record.backup, attribute_normal);
        std::error_code ec;
        fs::remove(native_path(record.backup), ec);
        record.backup.clear();
    }
}

}  // namespace kiv
