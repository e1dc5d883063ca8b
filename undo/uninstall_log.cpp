#include "undo/uninstall_log.h"

#include "undo/backup.h"
#include "undo/key_backup.h"
#include "winsys/file_system.h"
#include "guarded_files/link_guard.h"
#include "winsys/trace.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace kiv {

namespace {

bool exists(std::wstring const& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(fs::symlink_status(native_path(path), ec));
}

}  // namespace

bool is_shortcut_file(std::wstring const& path) {
    return path.size() > 4 && equal_ignoring_case(path.substr(path.size() - 4), L".lnk");
}

std::error_code uninstall_log::create_folders(folder_chain& folders, bool protect, std::wstring const& base) {
    try {
        while (!folders.complete()) {
            std::wstring const folder = folders.next_missing();
            log_record const record{record_type::created_folder, folder, {}, true, no_detail, false, base};
            // Journaled before it is made: a stop in between finds nothing
            // to remove, or this run's empty folder.
            if (!journal_change(record)) return std::make_error_code(std::errc::io_error);
            if (!folders.make_next(protect)) {
                // Someone else made it meanwhile: never taken for one of ours
                // where its rights matter, and never recorded as ours.
                if (protect) return std::make_error_code(std::errc::file_exists);
                continue;
            }
            new_records_.push_back(record);
        }
        return {};
    } catch (fs::filesystem_error const& failure) {
        return failure.code();
    }
}

bool uninstall_log::create_folders(std::wstring const& path, std::wstring const& base) {
    try {
        folder_chain folders(base, path);
        return !create_folders(folders, false, base);
    } catch (fs::filesystem_error const&) {
        return false;
    }
}

void uninstall_log::reserve_record() { new_records_.reserve(new_records_.size() + 1); }

void uninstall_log::add(log_record record) {
    new_records_.push_back(std::move(record));  // after reserve_record, cannot throw
    pending_ = true;
}

std::error_code uninstall_log::add_file(std::wstring const& path, std::uint8_t kind, bool copy_backup,
                                        std::wstring const& base) {
    std::optional<folder_chain> folders;
    try {
        folders.emplace(base, parent_and_name(path).first);
    } catch (fs::filesystem_error const& failure) {
        return unchanged_file(path, kind, base, failure.code());
    }
    return add_file(*folders, path, kind, copy_backup, base);
}

std::error_code uninstall_log::unchanged_file(std::wstring const& path, std::uint8_t kind, std::wstring const& base,
                                              std::error_code error) {
    reserve_record();
    add({record_type::installed_file, path, {}, false, kind, true, base});
    return error;
}

std::error_code uninstall_log::add_file(folder_chain& folders, std::wstring const& path, std::uint8_t kind,
                                        bool copy_backup, std::wstring const& base) {
    if (std::error_code const error = create_folders(folders, false, base))
        return unchanged_file(path, kind, base, error);
    log_record record{record_type::installed_file, path, {}, false, kind, false, base};
    reserve_record();
    std::error_code error;
    bool const found = exists(path);
    // The backup's name is journaled before the file is set aside: a stop in
    // between finds no backup of that name and leaves the file where it is.
    if (found) record.backup = make_backup(L"", false, backup_folder_);
    if (!journal_change(record)) {
        record.backup.clear();
        record.unsaved_original = true;
        add(std::move(record));
        return std::make_error_code(std::errc::io_error);
    }
    if (found) {
        if (!set_aside_as(path, record.backup, copy_backup, error, base)) record.backup.clear();
        record.unsaved_original = record.backup.empty();
        if (record.unsaved_original && !error) error = std::make_error_code(std::errc::io_error);
        if (record.unsaved_original)
            trace_failure(L"Setting aside the file there", L"", path, error);
        else
            trace_info(L"\"" + path + L"\" " + (copy_backup ? L"copied" : L"moved") + L" aside to \"" + record.backup +
                       L"\"");
    }
    add(std::move(record));
    return error;
}

bool uninstall_log::add_shortcut(bool on_desktop, std::wstring const& folder, std::wstring const& link) {
    // The folder of the shortcuts (a group in the Start menu's programs) is
    // made below the folder of the system that holds it.
    create_folders(folder, parent_and_name(folder).first);
    const auto type = on_desktop ? record_type::desktop_link : record_type::program_link;
    log_record record{type, link, {}, false, no_detail, false, folder};
    reserve_record();
    auto old = std::find_if(old_records_.begin(), old_records_.end(),
                            [type](log_record const& r) { return r.type == type; });
    // The earlier shortcut is moved aside (and deleted with the backups) only
    // when it is a shortcut in that folder: a record that names anything
    // else is not acted on.
    bool const earlier = old != old_records_.end() && is_shortcut_file(old->payload) &&
                         is_inside(folder, old->payload) && exists(old->payload);
    if (earlier) {
        // The journal puts the earlier shortcut back where it was, and
        // removes the new one.
        record.backup = make_backup(L"", false, backup_folder_);
        if (!journal_change({type, old->payload, record.backup, true, no_detail, false, folder})) return false;
        std::error_code ignored;  // without a backup the rollback puts nothing back
        if (!set_aside_as(old->payload, record.backup, false, ignored, folder)) record.backup.clear();
    }
    if (!link.empty() && !journal_change({type, link, {}, false, no_detail, false, folder})) {
        add(std::move(record));  // the earlier shortcut, if moved, comes back with the rollback
        return false;
    }
    add(std::move(record));
    return true;
}

bool uninstall_log::add_uninstall_key(std::function<key_tree()> const& read_existing_key) {
    log_record record{record_type::uninstall_key, {}, {}, false, no_detail};
    reserve_record();
    if (read_existing_key) {
        std::wstring const name = make_backup(L"", false, backup_folder_);
        try {
            // Its bytes are on the disk before the key is changed.
            if (write_key_backup(name, read_existing_key())) record.backup = name;
        } catch (std::exception const&) {
            // The key could not be read: no backup, and the rollback leaves the key.
        }
        record.unsaved_original = record.backup.empty();
    }
    bool const noted = journal_change(record);
    if (!noted) record.unsaved_original = true;  // nothing will be changed
    add(std::move(record));
    return noted;
}

// Neither can be undone; the journal notes that they were made.
void uninstall_log::add_class_registration() {
    log_record record{record_type::class_registration, {}, {}, false, no_detail};
    journal_change(record);
    add(std::move(record));
}

void uninstall_log::add_directx_update() {
    log_record record{record_type::directx_update, {}, {}, false, no_detail};
    journal_change(record);
    add(std::move(record));
}

bool uninstall_log::journal_change(log_record const& record) { return !journal_ || journal_->note_change(record); }

bool uninstall_log::note_read_only(std::wstring const& path) {
    if (journal_) {
        journal_entry entry;
        entry.type = journal_entry::kind::read_only;
        entry.path = path;
        if (!journal_->note(entry)) return false;
    }
    read_only_.push_back(path);
    return true;
}

bool uninstall_log::note_product_path(saved_product_path const& saved) {
    if (!journal_) return true;
    journal_entry entry;
    entry.type = journal_entry::kind::product_path;
    entry.product_path = saved;
    return journal_->note(entry);
}

bool uninstall_log::keep_for_journal(std::wstring const& path) {
    if (!journal_) return true;
    log_record record{record_type::installed_file, path, {}, true, no_detail};
    bool const found = exists(path);
    if (found) record.backup = make_backup(L"", false, backup_folder_);
    if (!journal_change(record)) return false;
    std::error_code error;
    return !found || set_aside_as(path, record.backup, true, error, {});
}

void uninstall_log::complete_last(bool ok, std::wstring const& text) {
    if (!pending_) return;
    pending_ = false;
    log_record& last = new_records_.back();
    last.done = ok;
    if (!text.empty()) last.payload = text;
}

}  // namespace kiv
