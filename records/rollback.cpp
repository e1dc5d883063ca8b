// Undoing a failed installation from its records, and the end of backups.
#include "records/uninstall_log.h"

#include "records/key_backup.h"
#include "winsys/file_system.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace kiv {

namespace {

// Removes a file or an empty folder; one that is already gone is no error.
void remove_or_throw(std::wstring const& path) {
    std::error_code ec;
    const fs::path file = native_path(path);
    fs::remove(file, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) throw fs::filesystem_error("remove", file, ec);
}

void undo(log_record const& record) {
    switch (record.type) {
    case record_type::created_folder:
        remove_or_throw(record.payload);  // only an empty folder goes
        break;
    case record_type::uninstall_key:
        // Never throws; a backup that was put back is no longer needed.
        if (!record.unsaved_original && restore_uninstall_key(record.backup) && !record.backup.empty()) {
            std::error_code ec;
            fs::remove(native_path(record.backup), ec);
        }
        break;
    case record_type::class_registration:
        break;
    default:  // files, shortcuts, the DirectX record and the unnamed type 3
        if (record.unsaved_original) break;
        remove_or_throw(record.payload);
        if (!record.backup.empty()) move_file(record.backup, record.payload);  // a failure leaves the backup where it is
        break;
    }
}

}  // namespace

void uninstall_log::rollback() {
    pending_ = false;
    // Each record leaves the list once undone, so that a rollback stopped by
    // an error can be run again without undoing anything twice.
    while (!new_records_.empty()) {
        undo(new_records_.back());
        new_records_.pop_back();
    }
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
