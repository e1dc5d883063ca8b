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

std::uint32_t read_crc32(std::wstring const& path) {
    kiv::file_reader file(path);
    std::vector<char> buffer(64 * 1024);
    crc32_accumulator crc;
    while (std::size_t const got = file.read(buffer.data(), buffer.size())) crc.update(buffer.data(), got);
    return crc.value();
}

}  // namespace

std::uint32_t file_crc32(std::wstring const& path) {
    for (int attempt = 0;; ++attempt) {
        try {
            return read_crc32(path);
        } catch (std::filesystem::filesystem_error const& failure) {
            // Another program (a virus scanner, an indexer) may hold the new file for a moment.
            if (attempt == retries || failure.code() != std::error_code(sharing_violation, std::system_category()))
                throw;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}
