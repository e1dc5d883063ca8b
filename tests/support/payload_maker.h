// Payloads made by the tests: the decompressed archive built from a list of
// files, and its bzip2 form.
#pragma once

#include "bzip2/bzip2_stream.h"
#include "payload/payload_format.h"
#include "text/crc32.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

struct test_file {
    std::wstring source_path;  // only its file name counts
    std::wstring destination;  // the folder, usually with a placeholder
    std::uint32_t kind = 0;
    std::string data;
};

// The directory of `files` with their true sizes and CRCs.
inline std::vector<payload_entry> test_entries(std::vector<test_file> const& files) {
    std::vector<payload_entry> entries;
    for (auto const& f : files)
        entries.push_back({f.source_path, f.destination, f.kind, f.data.size(), crc32_of(f.data.data(), f.data.size())});
    return entries;
}

// The decompressed archive: directory, then every file's data.
inline std::string decompressed_payload(std::vector<test_file> const& files) {
    std::string bytes = build_payload_directory(test_entries(files));
    for (auto const& f : files) bytes += f.data;
    return bytes;
}

inline std::string bzip2_compress(std::string const& bytes, int block_size = 9) {
    std::ostringstream out;
    bzip2_compressor compressor(out, block_size);
    compressor.write(bytes.data(), bytes.size());
    compressor.finish();
    return out.str();
}

// Deterministic bytes that bzip2 cannot shrink (a fixed-seed generator).
inline std::string noise(std::size_t size, std::uint32_t seed = 1) {
    std::string bytes(size, '\0');
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (auto& b : bytes) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        b = static_cast<char>(state >> 56);
    }
    return bytes;
}
