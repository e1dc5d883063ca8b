// A payload archive whose data is a bzip2 stream full of false block
// signatures, for scripts/bench-payload.sh:
//   false_signatures_payload OUTPUT BYTES
// The archive is two concatenated streams: the directory (one entry of
// <InstallPath>, with the true size and CRC-32 of its data), then the entry's
// data as a crafted stream (tests/support/crafted_bzip2.h) of about BYTES
// compressed bytes with a block signature every seven bytes inside its
// blocks. It verifies and extracts like any payload.
#include "payload/payload_format.h"
#include "support/crafted_bzip2.h"
#include "support/payload_maker.h"
#include "text/crc32.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    char* end = nullptr;
    unsigned long long const bytes = argc == 3 ? std::strtoull(argv[2], &end, 10) : 0;
    if (bytes == 0 || *end != '\0') {
        std::fprintf(stderr, "usage: false_signatures_payload OUTPUT BYTES\n");
        return 2;
    }
    crafted_bzip2 const data = false_signatures_bzip2(static_cast<std::size_t>(bytes), 9);
    payload_entry const entry{L"false_signatures.bin", L"<InstallPath>", 0, data.decompressed.size(),
                              crc32_of(data.decompressed.data(), data.decompressed.size())};
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << bzip2_compress(build_payload_directory({entry})) << data.compressed;
    out.close();
    if (!out) {
        std::fprintf(stderr, "error: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
