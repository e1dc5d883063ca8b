/*
 * Unpacks the payload stream piece by piece: the first bytes form the directory, the rest are the
 * contents of its entries in order. index_ tells the stage: 0 while the directory is collected,
 * then the one-based number of the current entry. write() takes only what belongs to that stage
 * and returns the count, so the caller has to offer the rest again, and finish() belongs after the
 * last byte. The callback can skip a file or abort the whole run.
 */
#include "install/payload_archive.h"

#include "install/compress_error.h"
#include "install/payload.h"
#include "install/payload_format.h"
#include "text/path_text.h"
#include "winsys/file_status.h"
#include "guarded_files/protected_folder.h"

#include <algorithm>
#include <utility>

payload_archive::payload_archive(std::wstring install_path, std::wstring sample_path,
                                 std::wstring temporary_path, payload_callback callback)
    : destinations_(std::move(install_path), std::move(sample_path), std::move(temporary_path)),
      callback_(std::move(callback)) {}

std::size_t payload_archive::write(char const* data, std::size_t size) {
    return index_ == 0 ? collect_directory(data, size) : write_entry_data(data, size);
}

// Empty entries at the end have no bytes that would bring a write() call, so they are created
// here, one per round. A total of 0 is a failure even when position_ equals it.
bool payload_archive::finish() {
    while (index_ >= 1 && index_ - 1 < entries_.size() && entries_[index_ - 1].size == 0)
        write(nullptr, 0);
    return total_ != 0 && position_ == total_ && !file_open_;
}

std::wstring payload_archive::current_destination() const {
    return file_open_ ? entries_[index_ - 1].destination : std::wstring();
}

std::size_t payload_archive::collect_directory(char const* data, std::size_t size) {
    std::size_t const take = directory_.collect(data, size);
    if (directory_.complete()) read_directory();
    return take;
}

void payload_archive::read_directory() {
    header_size_ = directory_.header_size();
    entries_ = parse_payload_directory(directory_.bytes());
    directory_.release();
    for (auto& entry : entries_) {
        std::wstring const folder = destinations_.resolve_destination(entry.destination);
        entry.guard_base = destinations_.guard_base(entry.destination);
        entry.scope = destinations_.scope(entry.destination);
        entry.outside_user_profile = destinations_.outside_user_profile(entry.destination);
        // Replaced last: the four lookups above need the destination as the directory spells it.
        entry.destination = join_path(folder, file_name_of(entry.source_path));
    }
    total_ = payload_total_size(header_size_, entries_);
    position_ = header_size_;
    notify(notification::progress{header_size_, total_});
    // Set last: a directory that fails to parse, or an abort from the callback, leaves the archive
    // in the directory stage.
    index_ = 1;
}

std::size_t payload_archive::write_entry_data(char const* data, std::size_t size) {
    if (index_ - 1 >= entries_.size()) throw_compress_error(compress_errc::unexpected_error);
    payload_entry const& entry = entries_[index_ - 1];
    if (!file_open_) {
        auto const answer = notify(notification::file_begin{&entry});
        remaining_ = entry.size;
        // A skipped entry still has its bytes counted, which keeps the stream in step, but gets no
        // checksum test and no file_end.
        skipping_ = answer == notification::result::skip || entry.outside_user_profile;
        file_open_ = true;
        if (!skipping_) open_destination(entry);
    }

    // Stops at the end of the entry: offered 100 bytes with 30 remaining, it takes 30, and the
    // other 70 belong to the next call. An empty entry takes 0, so a return of 0 does not mean the
    // end.
    std::size_t const chunk = static_cast<std::size_t>(std::min<std::uint64_t>(size, remaining_));
    if (!skipping_) file_->write(data, chunk);
    remaining_ -= chunk;
    position_ += chunk;
    notify(notification::progress{position_, total_});

    if (remaining_ == 0) {
        if (!skipping_) {
            // Closed first, because the checksum is computed by reading the file back through its
            // path.
            file_->close();
            file_.reset();
            folders_.reset();
            if (file_crc32(entry.destination) != entry.crc32)
                throw_compress_error(compress_errc::invalid_checksum);
            notify(notification::file_end{&entry});
        }
        // Advanced only after file_end, so current_destination() still names the file during that
        // callback and after a checksum failure.
        ++index_;
        file_open_ = false;
        skipping_ = false;
    }
    return chunk;
}

void payload_archive::open_destination(payload_entry const& entry) {
    std::wstring const& destination = entry.destination;
    std::wstring const& base = entry.guard_base;
    std::wstring const folder(parent_of(destination));
    // What exists on the way is held while the missing folders are made, and
    // all of it, the new folders too, while the file is written: nothing on
    // the way can be a link, or become one.
    folders_.emplace(base, folder);
    std::error_code error;
    if (kiv::path_status(destination, error) != kiv::path_kind::missing) {
        kiv::clear_read_only(destination);  // left read-only by an earlier installation
    } else if (!folder.empty() && kiv::path_status(folder, error) == kiv::path_kind::missing) {
        create_working_folder(folder);
        kiv::create_folder_tree(folder);
        folders_.emplace(base, folder);
    }
    for (std::wstring& path : destinations_.grant_shared_folders(folder))
        notify(notification::not_shared{std::move(path)});
    file_.emplace(*folders_, destination);
}

// What is extracted into the working folder is loaded afterwards (the
// DirectX setup library): the folder is made writable by administrators
// only before the first file goes in, when the run has not made it already.
void payload_archive::create_working_folder(std::wstring const& folder) {
    std::wstring const& work = destinations_.temporary_path();
    // The prefix has to end at a separator: for the working folder C:\T\kiv, the folder C:\T\kivx
    // has an x at index 8 and is left alone. Case counts in the comparison.
    if (work.empty() || folder.compare(0, work.size(), work) != 0 ||
        (folder.size() > work.size() && folder[work.size()] != L'\\' && folder[work.size()] != L'/'))
        return;
    std::error_code error;
    if (kiv::path_status(work, error) != kiv::path_kind::missing || error) return;
    std::wstring const parent(parent_of(work));
    if (!parent.empty()) kiv::create_folder_tree(parent);
    kiv::create_protected_folder(work);
}

// An abort becomes an exception that ends the step in progress. The answer matters to file_begin
// alone; the other callers ignore a skip.
notification::result payload_archive::notify(notification n) {
    auto const answer = callback_(std::move(n));
    if (answer == notification::result::abort)
        throw_compress_error(compress_errc::interrupted);
    return answer == notification::result::skip ? answer : notification::result::proceed;
}
