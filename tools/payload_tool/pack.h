// Packing a manifest into a payload archive.
#pragma once

#include "tools/payload_tool/manifest.h"

#include <cstdint>
#include <string>
#include <vector>

struct pack_result {
    std::size_t entries = 0;
    std::uint64_t decompressed_bytes = 0;
    std::uint64_t compressed_bytes = 0;
};

// Writes the archive of `items` to `output`, compressed with bzip2 blocks of
// `block_size` × 100,000 bytes. Files are streamed, never held whole. Throws
// on failure (and removes the unfinished output).
pack_result pack_payload(std::vector<manifest_item> const& items, std::wstring const& output,
                         int block_size);
