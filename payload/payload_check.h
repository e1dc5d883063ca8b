// The maker's check of a payload archive before anything of it is written:
// the whole stream decompressed once, as verify_payload does, and on the way
// its directory read and every entry's bytes checked against the CRC-32
// that the directory gives. An archive that passes extracts to the end,
// unless a destination cannot be written. (The setup program checks the
// compressed form only, with verify_payload, and each file as it writes it.)
#pragma once

#include "bzip2/bzip2_stream.h"
#include "payload/decoded_payload.h"
#include "payload/payload_entry.h"

#include <cstddef>
#include <istream>
#include <system_error>
#include <vector>

struct payload_check {
    // None when the archive is sound; otherwise, in the "compress" category:
    // bzip2_error for compressed data that is corrupt or truncated, that is
    // followed by other bytes or that is missing; unexpected_error for a
    // damaged directory or data longer or shorter than it says;
    // invalid_checksum for an entry whose bytes do not match its CRC-32;
    // interrupted when cancelled. A stream that cannot be read gives its
    // own error. Damage to the compressed data comes before what the data
    // holds: libbzip2 may find it only after the damaged block's bytes.
    std::error_code error;
    // The directory, its destinations as folder texts; empty when it could
    // not be read.
    std::vector<payload_entry> entries;
    // With invalid_checksum: the index of that entry, the first one.
    std::size_t entry = 0;
};

// Checks the archive from the stream's current position to its end; never
// throws for what it finds. The stream is left at its end. With `keep`, the
// decompressed bytes are kept there too (decoded_payload.h), complete when
// the archive is sound.
payload_check check_payload(std::istream& payload, bzip2_decode_options const& options = {},
                            decoded_payload* keep = nullptr);
