// The maker's check of a payload archive: the compressed form, the directory
// and every entry's CRC-32 in one pass, damage to the compressed data first.
#include "bzip2/compress_error.h"
#include "payload/payload_check.h"
#include "payload/payload_format.h"
#include "support/payload_maker.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The order matters: a position in this list is the entry index the checks expect. The middle file
// is empty, so an entry without data has its checksum tested too.
std::vector<test_file> const files = {{L"a.txt", L"<InstallPath>", 0, "first file"},
                                      {L"empty.cfg", L"<InstallPath>", 0, ""},
                                      {L"c.bin", L"<CommonData>\\Veltrand Works", 3, noise(300000, 4)}};

// The archive of `files` with the CRC-32 of entry `index` changed.
std::string with_wrong_crc(std::size_t index) {
    std::vector<payload_entry> entries = test_entries(files);
    // Flipping one bit guarantees a value different from the right one, while the data appended
    // below stays intact.
    entries[index].crc32 ^= 0x8000;
    std::string bytes = build_payload_directory(entries);
    for (auto const& f : files) bytes += f.data;
    return bytes;
}

}  // namespace

TEST(payload_check, finds_the_first_fault_of_an_archive) {
    std::string const sound = decompressed_payload(files);
    std::string const compressed = bzip2_compress(sound, 1);
    std::string flipped = compressed;
    // Changes one bit halfway through the compressed bytes, far enough in for the directory to be
    // read before the damage is met.
    flipped[compressed.size() / 2] ^= 0x20;
    // Each row gives an archive, the expected error and the number of entries reported. Faults in
    // the compressed form give bzip2_error. Data that decompresses but disagrees with its
    // directory in length gives unexpected_error, and a wrong CRC-32 gives invalid_checksum. A
    // fault after the directory still reports its 3 entries; a directory cut at 20 bytes reports
    // 0.
    struct row {
        char const* name;
        std::string archive;
        std::error_code error;
        std::size_t entries;
        std::size_t entry = 0;
    } const rows[] = {
        {"sound", compressed, {}, 3},
        {"in two streams", bzip2_compress(sound.substr(0, 100)) + bzip2_compress(sound.substr(100)), {}, 3},
        {"a directory alone", bzip2_compress(build_payload_directory({})), {}, 0},
        {"the first entry's CRC-32", bzip2_compress(with_wrong_crc(0)), compress_errc::invalid_checksum, 3, 0},
        {"the CRC-32 of an empty entry", bzip2_compress(with_wrong_crc(1)), compress_errc::invalid_checksum, 3, 1},
        {"the last entry's CRC-32", bzip2_compress(with_wrong_crc(2)), compress_errc::invalid_checksum, 3, 2},
        {"a byte more", bzip2_compress(sound + "x"), compress_errc::unexpected_error, 3},
        {"a byte less", bzip2_compress(sound.substr(0, sound.size() - 1)), compress_errc::unexpected_error, 3},
        {"a directory cut short", bzip2_compress(sound.substr(0, 20)), compress_errc::unexpected_error, 0},
        {"no directory", bzip2_compress("payload"), compress_errc::unexpected_error, 0},
        {"a flipped compressed byte", flipped, compress_errc::bzip2_error, 3},
        {"bytes after the stream", compressed + "x", compress_errc::bzip2_error, 3},
        {"the last compressed byte missing", compressed.substr(0, compressed.size() - 1),
         compress_errc::bzip2_error, 3},
        {"nothing", "", compress_errc::bzip2_error, 0},
    };
    for (row const& r : rows) {
        // The result must not depend on the thread count, so every row runs with one thread and
        // with two.
        for (unsigned threads : {1u, 2u}) {
            // The check consumes its input, so each run needs a fresh stream.
            std::istringstream in(r.archive);
            bzip2_decode_options options;
            options.threads = threads;
            payload_check const checked = check_payload(in, options);
            EXPECT_EQ(checked.error, r.error) << r.name << ": " << checked.error.message();
            EXPECT_EQ(checked.entries.size(), r.entries) << r.name;
            // The entry index is compared only for checksum errors; in other rows it is just the
            // default 0.
            if (r.error == compress_errc::invalid_checksum) {
                EXPECT_EQ(checked.entry, r.entry) << r.name;
            }
        }
    }
}

TEST(payload_check, a_cancelled_check_is_interrupted) {
    std::istringstream in(bzip2_compress(decompressed_payload(files), 1));
    // The flag is set before the check begins, so a sound archive must still end as interrupted.
    // The options hold only its address, so it has to outlive the call.
    std::atomic<bool> const cancelled{true};
    bzip2_decode_options options;
    options.cancelled = &cancelled;
    EXPECT_EQ(check_payload(in, options).error, compress_errc::interrupted);
}
