// The byte layout of the decompressed payload: an 8-byte header_size, a 4-byte
// entry count, the directory records, then the data of every file in
// directory order. Integers are little-endian and unaligned, strings UTF-16LE
// without terminator, nothing is padded.
#pragma once

#include "payload/payload_entry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// header_size and entry_count.
inline constexpr std::uint64_t payload_header_fixed_bytes = 8 + 4;
// Source length, destination length, kind, size and CRC-32 of one record.
inline constexpr std::uint64_t payload_record_fixed_bytes = 4 + 4 + 4 + 8 + 4;
static_assert(payload_header_fixed_bytes == 12 && payload_record_fixed_bytes == 24);

// A directory larger than this is taken for damage rather than collected in
// memory (the shipped one has about 15 KB).
inline constexpr std::uint64_t payload_max_header_size = 16u << 20;

// The little-endian integer at `bytes`.
std::uint64_t read_le(char const* bytes, int width) noexcept;

// The header and directory for `entries` (their destinations as folder texts),
// header_size bytes long.
std::string build_payload_directory(std::vector<payload_entry> const& entries);

// The entries of a complete directory: `bytes` holds header_size bytes,
// starting with header_size itself. Throws the "compress" error
// unexpected_error when the records do not fill it exactly, or when an entry
// has no file name or the sizes overflow.
std::vector<payload_entry> parse_payload_directory(std::string_view bytes);

// Collects header_size and the directory from decompressed blocks as they
// arrive, in pieces of any size.
class directory_collector {
public:
    // Takes from the block what still belongs to the directory and returns how
    // many bytes that was. Throws the "compress" error unexpected_error when
    // header_size cannot be that of a directory.
    std::size_t collect(char const* data, std::size_t size);
    bool complete() const noexcept { return header_size_ != 0 && bytes_.size() == header_size_; }
    std::uint64_t header_size() const noexcept { return header_size_; }
    std::string const& bytes() const noexcept { return bytes_; }
    // Frees the collected bytes once they are read.
    void release() { std::string().swap(bytes_); }

private:
    std::string bytes_;
    std::uint64_t header_size_ = 0;
};

// header_size plus the sizes of all entries.
std::uint64_t payload_total_size(std::uint64_t header_size, std::vector<payload_entry> const& entries);
