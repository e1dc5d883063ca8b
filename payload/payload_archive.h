// The archive writer: receives the decompressed payload block by block,
// collects the directory, resolves every destination, then writes file after
// file while the data flows, checking each written file against its CRC-32.
#pragma once

#include "bzip2/bzip2_stream.h"
#include "payload/notification.h"
#include "payload/payload_destinations.h"
#include "payload/payload_entry.h"
#include "payload/payload_format.h"
#include "guarded_files/binary_file.h"
#include "guarded_files/link_guard.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using payload_callback = std::function<notification::result(notification)>;

class payload_archive final : public byte_sink {
public:
    // `install_folder`, when given, holds the installation folder (the end
    // of a complete chain) for the whole extraction: the folders of its
    // files are held from that handle, never from its path again.
    payload_archive(std::wstring install_path, std::wstring sample_path,
                    std::wstring temporary_path, payload_callback callback,
                    kiv::folder_chain const* install_folder = nullptr);
    payload_archive(payload_archive const&) = delete;
    payload_archive& operator=(payload_archive const&) = delete;

    // Consumes part of a block of decompressed bytes and returns how much.
    // Throws on any failure: the "compress" errors, file-system errors, and
    // whatever the callback throws.
    std::size_t write(char const* data, std::size_t size) override;

    // After the last block: writes the entries of size zero that end the
    // archive (no block follows to start them). True when every byte that the
    // directory announces has arrived.
    bool finish();

    std::wstring resolve_destination(std::wstring_view folder) {
        return destinations_.resolve_destination(folder);
    }

    std::vector<payload_entry> const& entries() const noexcept { return entries_; }
    std::vector<shared_folder> const& shared_folders() const noexcept {
        return destinations_.shared_folders();
    }
    std::uint64_t header_size() const noexcept { return header_size_; }
    std::uint64_t position() const noexcept { return position_; }
    std::uint64_t total() const noexcept { return total_; }
    // An entry has begun and is not finished.
    bool file_open() const noexcept { return file_open_; }
    // The destination of the entry being written; empty between entries.
    std::wstring current_destination() const;

private:
    std::size_t collect_directory(char const* data, std::size_t size);
    void read_directory();
    std::size_t write_entry_data(char const* data, std::size_t size);
    // Holds the folders from the entry's base to its destination's folder.
    void hold_folders(payload_entry const& entry);
    void open_destination(payload_entry const& entry);
    // Sends `n`; an abort answer fails with "interrupted".
    notification::result notify(notification n);

    payload_destinations destinations_;
    payload_callback callback_;
    kiv::folder_chain const* install_folder_;
    std::vector<payload_entry> entries_;
    directory_collector directory_;
    // The folders on the way to the file being written, held from before
    // its record is made until it is written, so that none becomes a link
    // meanwhile; the missing ones are made relative to them. Declared before
    // the file, closed after it.
    std::optional<kiv::folder_chain> folders_;
    std::optional<kiv::file_writer> file_;
    std::uint64_t header_size_ = 0;
    std::uint64_t position_ = 0;
    std::uint64_t total_ = 0;
    std::uint64_t remaining_ = 0;
    std::size_t index_ = 0;  // 0 while the directory is collected, then 1 + entries finished
    bool file_open_ = false;
    bool skipping_ = false;
};
