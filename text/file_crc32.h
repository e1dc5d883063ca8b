// The CRC-32 of a file on disk, read back after it was written.
#pragma once

#include <cstdint>
#include <string>

namespace kiv {
class folder_chain;
}

// The CRC-32 of a file read back from disk. A sharing violation (another
// process has the file open) is retried three times, one second apart.
// Throws std::filesystem::filesystem_error on failure.
std::uint32_t file_crc32(std::wstring const& path);
// The same for a file in a held folder, read relative to its handle
// (guarded_files/binary_file.h).
std::uint32_t file_crc32(kiv::folder_chain const& folders, std::wstring const& path);
