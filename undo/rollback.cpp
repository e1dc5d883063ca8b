// Undoing a failed installation from its records, and the end of backups.
#include "undo/uninstall_log.h"

#include "undo/backup.h"
#include "undo/key_backup.h"
#include "winsys/file_system.h"
#include "guarded_files/guarded_moves.h"
#include "guarded_files/link_guard.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace kiv {

namespace {

// Removes the record's file or empty folder from its base down, never
// through a link; one that is already gone is no error.
std::error_code remove_path(log_record const& record) {
    try {
        remove_below(base_or_root(record.base, record.payload), record.payload);
        return {};
    } catch (fs::filesystem_error const& failure) {
        return failure.code();
    }
}

// A backup that the record names but that is not there was never made (a
// stop between the journal's entry and the move) or has been put back
// already (a stop while an earlier start undid the run): either way the
// original is in its place, and the record is not undone.
bool backup_missing(log_record const& record) {
    std::error_code ec;
    return !record.backup.empty() &&
           fs::symlink_status(native_path(record.backup), ec).type() == fs::file_type::not_found;
}

// Puts the record's backup back in its place, from its base down.
std::error_code put_back(log_record const& record) {
    try {
        put_back_below(record.backup, base_or_root(record.base, record.payload), record.payload);
        return {};
    } catch (fs::filesystem_error const& failure) {
        return failure.code();
    }
}

// Deletes a backup, relative to the run's folder that holds it (a read-only
// one too: a moved program keeps its attribute); errors are ignored.
void remove_backup(std::wstring const& backup) {
    std::wstring const folder = parent_and_name(backup).first;
    set_read_only_below(folder, backup, false);
    try {
        remove_below(folder, backup);
    } catch (fs::filesystem_error const&) {
    }
}

// Clears the read-only attribute that this run set on a file of its own,
// which is removed next; reached from the root of its path, never through a
// link. A rollback leaves every other read-only file where it is.
void clear_own_read_only(std::wstring const& path) { set_read_only_below({}, path, false); }

// Undoes one record; the failure, if any, names what stays and where the
// original is kept.
std::optional<uninstall_log::undo_failure> undo(log_record const& record) {
    switch (record.type) {
    case record_type::created_folder:
        if (auto ec = remove_path(record)) return uninstall_log::undo_failure{record.payload, ec, {}};
        return std::nullopt;
    case record_type::uninstall_key:
        if (record.unsaved_original || backup_missing(record)) return std::nullopt;
        if (!restore_uninstall_key(record.backup))
            return uninstall_log::undo_failure{L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                                               std::make_error_code(std::errc::io_error), record.backup};
        if (!record.backup.empty()) remove_backup(record.backup);  // put back: no longer needed
        return std::nullopt;
    case record_type::class_registration:
        return std::nullopt;
    default:  // files, shortcuts, the DirectX record and the unnamed type 3
        if (record.unsaved_original || backup_missing(record)) return std::nullopt;
        if (!record.payload.empty())
            if (auto ec = remove_path(record)) return uninstall_log::undo_failure{record.payload, ec, record.backup};
        if (record.backup.empty()) return std::nullopt;
        // A shortcut whose path was never learnt cannot take its old file back.
        std::error_code const ec =
            record.payload.empty() ? std::make_error_code(std::errc::invalid_argument) : put_back(record);
        if (ec) return uninstall_log::undo_failure{record.payload.empty() ? record.backup : record.payload, ec,
                                                   record.backup};
        return std::nullopt;
    }
}

}  // namespace

std::vector<uninstall_log::undo_failure> undo_journal(std::vector<journal_entry> const& entries) {
    std::vector<uninstall_log::undo_failure> failures;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        switch (entry->type) {
        case journal_entry::kind::change:
            if (auto failure = undo(entry->record)) failures.push_back(std::move(*failure));
            break;
        case journal_entry::kind::read_only:
            clear_own_read_only(entry->path);
            break;
        case journal_entry::kind::product_path:
            try {
                restore_product_path(entry->product_path);
            } catch (std::system_error const& error) {
                failures.push_back({product_path_record_name(), error.code(), {}});
            }
            break;
        case journal_entry::kind::done: break;
        }
    }
    return failures;
}

std::vector<uninstall_log::undo_failure> uninstall_log::rollback() {
    pending_ = false;
    std::vector<undo_failure> failures;
    // Made read-only after the files were written: undone first.
    for (auto path = read_only_.rbegin(); path != read_only_.rend(); ++path) clear_own_read_only(*path);
    read_only_.clear();
    for (auto record = new_records_.rbegin(); record != new_records_.rend(); ++record)
        if (auto failure = undo(*record)) failures.push_back(std::move(*failure));
    new_records_.clear();
    sums_.clear();
    return failures;
}

void uninstall_log::delete_backups() {
    for (auto& record : new_records_) {
        if (record.backup.empty()) continue;
        remove_backup(record.backup);
        record.backup.clear();
    }
}

}  // namespace kiv
