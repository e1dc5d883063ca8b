// What the fuzz targets share: a failed property ends the run (libFuzzer
// keeps the input), and a scratch folder of this process for the files that
// a target writes.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

inline void check(bool condition) {
    if (!condition) std::abort();
}

// A folder of this process, removed at exit.
struct scratch_folder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("lumenix-fuzz-" + std::to_string(getpid()));
    scratch_folder() { std::filesystem::create_directories(path); }
    ~scratch_folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    scratch_folder(scratch_folder const&) = delete;
    scratch_folder& operator=(scratch_folder const&) = delete;
};

inline std::filesystem::path const& scratch_root() {
    static const scratch_folder folder;
    return folder.path;
}

inline std::filesystem::path scratch(char const* name) { return scratch_root() / name; }

// Bytes as text, one character per byte (Latin-1): every character that
// matters to the parsers under test (braces, separators, dots, colons,
// blanks) is a single byte the fuzzer finds at once.
inline std::wstring latin1_text(std::uint8_t const* data, std::size_t size) {
    return std::wstring(data, data + size);
}

}  // namespace fuzz
