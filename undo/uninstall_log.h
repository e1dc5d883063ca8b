// The record of every change that an installation makes to the machine. It
// is kept while the installation runs, written at the end as the text file
// that the product's uninstaller reads ("Uninstall.ulog"), and read back from
// the previous installation so that an update's log still covers everything
// earlier installations put on the machine.
//
// Every change is announced before it is made (add_...) and completed after
// it (complete_last); a failed installation is undone from these records in
// reverse order (rollback), and a successful one deletes their backups once
// the file is written.
#pragma once

#include "records/file_sums.h"
#include "records/log_record.h"
#include "undo/run_journal.h"
#include "guarded_files/link_guard.h"
#include "winsys/key_tree.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kiv {

// Whether `path` names a shortcut file (".lnk", any case): the only kind of
// file that the records of shortcuts may remove.
bool is_shortcut_file(std::wstring const& path);

class uninstall_log {
public:
    uninstall_log() = default;
    uninstall_log(uninstall_log const&) = delete;
    uninstall_log& operator=(uninstall_log const&) = delete;

    // Reads the log of a previous installation: its folders, whether it made
    // a desktop shortcut, its records and its product identity, and the
    // companion beside it (file_sums.h). An empty path only resets these.
    // Never fails: a fault in the file ends the reading, and what was read
    // before it stays.
    void read(std::wstring const& path);

    // Makes the folders that `folders` misses on the way to its end, each
    // relative to the innermost one it holds and held by the handle of the
    // call that made it (folder_chain::make_next), recording each one made,
    // parents first; each record is journaled before its folder is made.
    // `protect`: with the protected DACL, and a folder that someone else made
    // meanwhile ends the creation with an error. A rollback removes them
    // from `base` down (log_record::base). The error of a folder that could
    // not be made, or of the journal.
    std::error_code create_folders(folder_chain& folders, bool protect = false, std::wstring const& base = {});
    // The same for the folder `path`, held from `base` (empty: from the root
    // of the path) while its folders are made. True when `path` is a folder
    // afterwards.
    bool create_folders(std::wstring const& path, std::wstring const& base = {});

    // Records a file about to be installed at `path` (`kind`: its payload
    // kind), after making its missing folders relative to the chain
    // `folders` that holds the way from `base` to the file's folder. A file
    // already there is set aside first: copied when `copy_backup`, else
    // moved. The error of the copy or move when such a file could not be set
    // aside: the record then has no backup, a rollback leaves that path
    // alone, and the caller must not change the file; so too for a folder
    // on the way that could not be held or made (a link there). The file, and its backup when it is put back, are
    // reached from `base` down without following a link (the folder guard's
    // base of the path; empty: from its root).
    std::error_code add_file(folder_chain& folders, std::wstring const& path, std::uint8_t kind, bool copy_backup,
                             std::wstring const& base = {});
    // The same with the folders held from `base` for the call.
    std::error_code add_file(std::wstring const& path, std::uint8_t kind, bool copy_backup,
                             std::wstring const& base = {});

    // Notes for the companion file a file this installation wrote, with the
    // CRC-32 of its content, or one it found in place and left.
    void note_written(std::wstring const& path, std::uint32_t crc) { sums_.add_written(path, crc); }
    void note_found(std::wstring const& path) { sums_.add_found(path); }

    // Records a shortcut about to be created in `folder` (on the desktop or
    // in the Start menu), after creating the folder. The shortcut of the same
    // kind that the previous installation made is moved aside, if it exists
    // and is a ".lnk" file in `folder` (a record naming anything else is left
    // alone). `folder` (a folder of the system) is the base below which the
    // shortcuts are acted on.
    // `link` is the path the new shortcut will have (empty: learnt from
    // complete_last, and not journaled). False when the change
    // could not be journaled: nothing was changed, and the shortcut must not
    // be made.
    bool add_shortcut(bool on_desktop, std::wstring const& folder, std::wstring const& link = {});

    // Records the product's Uninstall registry key, about to be written.
    // `read_existing_key` reads the key's content when the key exists already
    // (null when this installation creates it): the content is kept in a
    // backup file that a rollback writes back, while a new key is deleted by
    // a rollback. A key that exists but cannot be read or kept is left alone
    // by a rollback rather than deleted.
    // False when the change could not be journaled: the key must not be
    // written.
    bool add_uninstall_key(std::function<key_tree()> const& read_existing_key);
    void add_class_registration();
    void add_directx_update();

    // Changes that are no records of the log file: this run's file at `path`
    // about to be made read-only (a rollback, like the journal's undoing,
    // clears the attribute again before it removes the file), the product
    // path record about to be written over `saved` (undone from the journal
    // only). False when the journal could not take them, and then the change
    // must not be made.
    bool note_read_only(std::wstring const& path);
    bool note_product_path(saved_product_path const& saved);

    // Completes the last added record, once: done = `ok`, and a non-empty
    // `text` becomes its payload (the path of a created shortcut).
    void complete_last(bool ok, std::wstring const& text);

    // Merges the previous installation's records into this one's and writes
    // the file at `path`, read-only, and the companion beside it, each in
    // one step: a write that fails leaves the earlier file as it was. The
    // backups are deleted in any case. False when either could not be written.
    bool write(std::wstring const& path, std::wstring const& install_folder,
               std::wstring const& shortcut_folder);

    // A change that a rollback could not undo.
    struct undo_failure {
        std::wstring name;    // the path (or key) that could not be put back
        std::error_code error;
        // Where the original stays when it could not be put back; empty when
        // there was none.
        std::wstring backup;
    };
    // Undoes this installation's changes, last first, putting backups back.
    // A change that cannot be undone (a folder that someone else filled, a
    // file in use) does not stop it: every one is returned, with the backup
    // that keeps its original, which is then left where it is.
    std::vector<undo_failure> rollback();

    // Deletes the backups of all records (errors ignored).
    void delete_backups();

    // From now on every change is announced in `journal` (null: none) before
    // it is made, with what undoes it; write() replaces the log file only
    // once its earlier content is kept in the backup folder and journaled,
    // and then journals the end of the run.
    void keep_journal(run_journal* journal) { journal_ = journal; }
    run_journal* journal() const { return journal_; }

    // Where backups go from now on: a folder of the run that only
    // administrators can change. Without one, the temporary folder.
    void keep_backups_in(std::wstring folder) { backup_folder_ = std::move(folder); }
    std::wstring const& backup_folder() const { return backup_folder_; }

    std::wstring const& install_folder() const { return install_folder_; }
    std::wstring const& shortcut_folder() const { return shortcut_folder_; }
    bool desktop_shortcut_chosen() const { return desktop_shortcut_chosen_; }
    std::vector<log_record> const& old_records() const { return old_records_; }
    std::vector<log_record> const& new_records() const { return new_records_; }
    bool pending() const { return pending_; }
    std::wstring const& previous_identity() const { return previous_identity_; }
    file_sums const& sums() const { return sums_; }

private:
    // A record that has a backup is appended only once the backup is made,
    // into room reserved before: a backup never exists without its record,
    // and a backup that throws leaves no record of a change never made.
    void reserve_record();
    // Appends a record that waits for complete_last.
    void add(log_record record);
    // Records a file that will not be written (its folders could not be
    // made): no backup, and a rollback leaves whatever is at its path.
    std::error_code unchanged_file(std::wstring const& path, std::uint8_t kind, std::wstring const& base,
                                   std::error_code error);
    void merge();
    // Announces `record` in the journal, if there is one; false when it
    // could not reach the disk.
    bool journal_change(log_record const& record);
    // Keeps the file at `path` in the backup folder and journals it, so that
    // a stop after its replacement puts it back; a missing file is journaled
    // as this run's. False when that could not be done.
    bool keep_for_journal(std::wstring const& path);

    std::wstring install_folder_;
    std::wstring shortcut_folder_;
    bool desktop_shortcut_chosen_ = true;
    std::vector<log_record> old_records_;
    std::vector<log_record> new_records_;
    std::vector<std::wstring> read_only_;  // this run's files that it made read-only
    bool pending_ = false;
    std::wstring previous_identity_;
    std::wstring backup_folder_;
    run_journal* journal_ = nullptr;
    file_sums sums_;                          // this installation's
    std::optional<file_sums> earlier_sums_;  // read beside the previous log
};

// Undoes the changes that a stopped run's journal holds, last first, as
// uninstall_log::rollback undoes a failed run's records; what cannot be
// undone is returned in the same way. Undoing the same entries again (after
// a stop in the middle) changes nothing that the first time put back.
std::vector<uninstall_log::undo_failure> undo_journal(std::vector<journal_entry> const& entries);

// Writes the log file at `path` in one step (replaced_file.h), read-only:
// the header of the installation `identity` (an update of
// `previous_identity` when that is not empty) and `records` in their order.
bool write_log_file(std::wstring const& path, std::wstring_view identity, std::wstring_view previous_identity,
                    std::wstring const& install_folder, std::wstring const& shortcut_folder,
                    std::vector<log_record> const& records);

}  // namespace kiv
