#include "payload/payload_archive.h"

#include "bzip2/compress_error.h"
#include "payload/payload.h"
#include "payload/payload_format.h"
#include "text/path_text.h"
#include "winsys/file_system.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

payload_archive::payload_archive(std::wstring install_path, std::wstring sample_path,
                                 std::wstring temporary_path, payload_callback callback,
                                 kiv::folder_chain const* install_folder)
    : destinations_(std::move(install_path), std::move(sample_path), std::move(temporary_path)),
      callback_(std::move(callback)),
      install_folder_(install_folder) {}

std::size_t payload_archive::write(char const* data, std::size_t size) {
    return index_ == 0 ? collect_directory(data, size) : write_entry_data(data, size);
}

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
        entry.destination = join_path(folder, file_name_of(entry.source_path));
    }
    total_ = payload_total_size(header_size_, entries_);
    position_ = header_size_;
    notify(notification::progress{header_size_, total_});
    index_ = 1;
}

std::size_t payload_archive::write_entry_data(char const* data, std::size_t size) {
    if (index_ - 1 >= entries_.size()) throw_compress_error(compress_errc::unexpected_error);
    payload_entry const& entry = entries_[index_ - 1];
    if (!file_open_) {
        file_open_ = true;
        // A way that cannot be held (a link on it) fails the entry only when
        // it is written: one that is skipped is never acted on.
        std::exception_ptr unheld;
        try {
            hold_folders(entry);
        } catch (std::filesystem::filesystem_error const&) {
            unheld = std::current_exception();
            folders_.reset();
        }
        auto const answer = notify(notification::file_begin{&entry, folders_ ? &*folders_ : nullptr});
        remaining_ = entry.size;
        skipping_ = answer == notification::result::skip || entry.outside_user_profile;
        if (skipping_) {
            folders_.reset();
        } else {
            if (unheld) std::rethrow_exception(unheld);
            open_destination(entry);
        }
    }

    std::size_t const chunk = static_cast<std::size_t>(std::min<std::uint64_t>(size, remaining_));
    if (!skipping_) file_->write(data, chunk);
    remaining_ -= chunk;
    position_ += chunk;
    notify(notification::progress{position_, total_});

    if (remaining_ == 0) {
        if (!skipping_) {
            file_->close();
            file_.reset();
            // Read back from the folder it was written into, by its held
            // handle, whatever the name leads to meanwhile.
            std::uint32_t const written = file_crc32(*folders_, entry.destination);
            folders_.reset();
            if (written != entry.crc32)
                throw_compress_error(compress_errc::invalid_checksum);
            notify(notification::file_end{&entry});
        }
        ++index_;
        file_open_ = false;
        skipping_ = false;
    }
    return chunk;
}

void payload_archive::hold_folders(payload_entry const& entry) {
    std::wstring const folder(parent_of(entry.destination));
    std::wstring const& base = entry.guard_base;
    std::wstring const installation = destinations_.guard_base(L"<InstallPath>");
    bool const in_installation_folder =
        !base.empty() && kiv::is_inside(base, installation) && kiv::is_inside(installation, base);
    folders_.reset();
    if (!in_installation_folder) folders_.emplace(base, folder);
    // From the handle that holds the installation folder for the run; where
    // nothing holds it (the payload tool), from the root of its drive.
    else if (install_folder_) folders_.emplace(*install_folder_, folder);
    else folders_.emplace(L"", folder);
}

void payload_archive::open_destination(payload_entry const& entry) {
    std::wstring const& destination = entry.destination;
    // What the records have not made (they make a recorded file's folders)
    // is made here, relative to the held folders, never by a path. What is
    // extracted into the working folder is loaded afterwards (the DirectX
    // setup library): that folder is made writable by administrators only,
    // when the run has not made it already, and never taken when someone
    // else made it meanwhile.
    std::wstring const& work = destinations_.temporary_path();
    while (!folders_->complete()) {
        std::wstring const next = folders_->next_missing();
        bool const working_folder = !work.empty() && kiv::is_inside(work, next) && kiv::is_inside(next, work);
        if (!folders_->make_next(working_folder) && working_folder)
            throw std::filesystem::filesystem_error("cannot create protected folder", kiv::native_path(next),
                                                    std::make_error_code(std::errc::file_exists));
    }
    std::wstring const folder(parent_of(destination));
    for (std::wstring& path : destinations_.grant_shared_folders(folder))
        notify(notification::not_shared{std::move(path)});
    // Left read-only by an earlier installation: made writable on its handle.
    kiv::set_read_only_in(*folders_, std::wstring(file_name_of(destination)), false);
    file_.emplace(*folders_, destination);
}

notification::result payload_archive::notify(notification n) {
    auto const answer = callback_(std::move(n));
    if (answer == notification::result::abort)
        throw_compress_error(compress_errc::interrupted);
    return answer == notification::result::skip ? answer : notification::result::proceed;
}
