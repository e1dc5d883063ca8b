// Reading and writing "Uninstall.ulog", and the merge of the previous
// installation's records into this one's.
#include "undo/uninstall_log.h"

#include "product/product.h"
#include "records/log_format.h"
#include "records/log_reader.h"
#include "records/replaced_file.h"
#include "records/same_path.h"
#include "text/txtf_codecvt.h"
#include "text/txtf_stream.h"
#include "guarded_files/link_guard.h"
#include "winsys/file_system.h"
#include "winsys/stop_point.h"
#include "winsys/trace.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>

namespace kiv {

namespace {

bool is_folder(std::wstring const& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(native_path(path), ec);
}

bool compares_paths(record_type type) {
    return type == record_type::created_folder || type == record_type::installed_file;
}

// A record with the facts about its path, found once for the whole merge.
struct merge_entry {
    log_record const* record;
    std::unique_ptr<path_facts> facts;

    explicit merge_entry(log_record const& r)
        : record(&r), facts(compares_paths(r.type) ? std::make_unique<path_facts>(r.payload) : nullptr) {}

    bool matches(merge_entry const& other) const {
        return record->type == other.record->type && (!facts || same_path(*facts, *other.facts));
    }
};

// The folder from which the log and its companion are reached: the
// installation folder when they lie in it, else the root of their path.
std::wstring base_of_log(std::wstring const& path, std::wstring const& install_folder) {
    return !install_folder.empty() && is_inside(install_folder, path) ? install_folder : std::wstring();
}

}  // namespace

void uninstall_log::merge() {
    // Walking the old records from the last, each one that matches none of
    // the records kept so far goes to the front: the old records that this
    // installation did not repeat, in their order, then the new ones.
    std::vector<merge_entry> kept;
    kept.reserve(old_records_.size() + new_records_.size());
    for (auto const& r : new_records_) kept.emplace_back(r);
    const std::size_t new_count = kept.size();
    for (auto old = old_records_.rbegin(); old != old_records_.rend(); ++old) {
        merge_entry entry(*old);
        if (std::none_of(kept.begin(), kept.end(), [&](merge_entry const& k) { return entry.matches(k); }))
            kept.push_back(std::move(entry));
    }
    std::vector<log_record> merged;
    merged.reserve(kept.size());
    for (std::size_t i = kept.size(); i > new_count; --i) merged.push_back(*kept[i - 1].record);
    for (auto& r : new_records_) merged.push_back(std::move(r));
    new_records_ = std::move(merged);
    old_records_.clear();
}

bool uninstall_log::write(std::wstring const& path, std::wstring const& install_folder,
                          std::wstring const& shortcut_folder) {
    try {
        merge();
    } catch (std::exception const& failure) {
        trace_failure(L"Merging the uninstall log with the earlier one", failure);
        delete_backups();
        return false;
    }
    if (earlier_sums_) sums_.merge_earlier(*earlier_sums_);
    earlier_sums_.reset();
    // The companion first: a log whose companion is missing keeps the data
    // files, which is safe; the other way round would not be. With a
    // journal, each replaced file is kept first, so that a stop before the
    // end of the run puts the earlier ones back.
    std::wstring const sums_path = file_sums_path(path);
    bool const kept = keep_for_journal(sums_path) && note_read_only(sums_path) && keep_for_journal(path) &&
                      note_read_only(path);
    // Both are written relative to their folder, held from the installation
    // folder (which the run holds from its drive's root).
    bool const sums_written = kept && sums_.write(sums_path, base_of_log(path, install_folder));
    bool const written = kept && write_log_file(path, product_full_name(), previous_identity_, install_folder,
                                                shortcut_folder, new_records_);
    // The run is complete: from here on a stop finishes it instead of
    // undoing it.
    stop_point("log_written");
    if (journal_) journal_->note_done();
    delete_backups();
    return written && sums_written;
}

bool write_log_file(std::wstring const& path, std::wstring_view identity, std::wstring_view previous_identity,
                    std::wstring const& install_folder, std::wstring const& shortcut_folder,
                    std::vector<log_record> const& records) {
    return replace_file_with(
        base_of_log(path, install_folder), path, attribute_read_only | attribute_archive | attribute_not_content_indexed,
        [&] {
            std::wstring text;
            for (auto const& line :
                 log_format::header_lines(identity, previous_identity, install_folder, shortcut_folder))
                text += line + L'\n';
            for (std::size_t i = 0; i < records.size(); ++i) text += log_format::record_line(i, records[i]) + L'\n';
            return txtf::encode_text(text, txtf::utf16);
        });
}

void uninstall_log::read(std::wstring const& path) {
    install_folder_.clear();
    shortcut_folder_.clear();
    desktop_shortcut_chosen_ = true;
    old_records_.clear();
    previous_identity_.clear();
    sums_.clear();
    earlier_sums_.reset();
    if (path.empty()) return;
    earlier_sums_ = file_sums::read(file_sums_path(path));
    log_reader reader(path, std::locale());
    // The first line that is not understood ends the reading: what was read
    // before it stays.
    auto item = reader.next();
    for (; item == log_reader::item::comment || item == log_reader::item::record; item = reader.next())
        if (item == log_reader::item::record) old_records_.push_back(std::move(reader.record()));
    log_format::header_fields const& header = reader.header();
    previous_identity_ = header.previous_identity;
    if (is_folder(header.install_folder)) install_folder_ = header.install_folder;
    if (is_folder(header.shortcut_folder)) shortcut_folder_ = header.shortcut_folder;
    if (item != log_reader::item::end) return;
    desktop_shortcut_chosen_ =
        std::any_of(old_records_.begin(), old_records_.end(),
                    [](log_record const& r) { return r.type == record_type::desktop_link; });
}

}  // namespace kiv
