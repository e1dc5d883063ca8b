/*
 * Computes a file's checksum by streaming it in blocks of 64 KiB, starting over from the opening
 * when another process holds the file. The two public overloads differ only in the callable that
 * opens the reader.
 */
#include "text/file_crc32.h"

#include "text/crc32.h"
#include "guarded_files/binary_file.h"

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

constexpr int sharing_violation = 32;  // ERROR_SHARING_VIOLATION
constexpr int retries = 3;

std::uint32_t read_crc32(kiv::file_reader& file) {
    std::vector<char> buffer(64 * 1024);
    crc32_accumulator crc;
    while (std::size_t const got = file.read(buffer.data(), buffer.size())) crc.update(buffer.data(), got);
    return crc.value();
}

template <class Open>
std::uint32_t with_retries(Open const& open) {
    // Attempts 0 to 3 make four tries with three waits between them; any other filesystem error is
    // rethrown at once.
    for (int attempt = 0;; ++attempt) {
        try {
            // Opening and reading share the try block, so a retry begins with a new reader and a
            // new checksum instead of continuing a half-read one.
            kiv::file_reader file = open();
            return read_crc32(file);
        } catch (std::filesystem::filesystem_error const& failure) {
            // Another program (a virus scanner, an indexer) may hold the new file for a moment.
            if (attempt == retries || failure.code() != std::error_code(sharing_violation, std::system_category()))
                throw;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

}  // namespace

std::uint32_t file_crc32(std::wstring const& path) {
    return with_retries([&path] { return kiv::file_reader(path); });
}

std::uint32_t file_crc32(kiv::folder_chain const& folders, std::wstring const& path) {
    return with_retries([&] { return kiv::file_reader(folders, path); });
}
