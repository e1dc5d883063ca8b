// The payload's decompressed bytes kept by its verification: written by the
// extraction in place of a second decompression, only when complete.
#include "payload/decoded_payload.h"
#include "payload/payload.h"
#include "support/payload_maker.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::vector<test_file> files() {
    return {
        {L"C:\\build\\Lumenix.exe", L"<InstallPath>", main_program, "main program"},
        {L"C:\\build\\big.bin", L"<InstallPath>", sample, noise(3u << 20)},
        {L"C:\\build\\lang\\Lumenix.de.dll", L"<InstallPath>\\Lang", language_module, "Deutsch"},
    };
}

struct collecting_sink final : byte_sink {
    std::string bytes;
    std::size_t largest = 0;
    std::size_t write(char const* data, std::size_t size) override {
        largest = std::max(largest, size);
        std::size_t const taken = std::min<std::size_t>(size, 1000);  // takes part, as a file's end does
        bytes.append(data, taken);
        return taken;
    }
};

// Extracts with `decoded` offered; `stream` is what the extraction would
// decompress otherwise. The bytes read as the finished notification says.
bool extract(std::string const& stream, decoded_payload const* decoded, scratch_folder const& folder,
             std::uint64_t& read) {
    std::istringstream in(stream);
    return extract_payload(
        in, folder / L"install", L"", folder / L"work",
        [&](notification n) {
            if (auto const* finished = std::get_if<notification::finished>(&n)) read = finished->bytes_read;
            return notification::result::proceed;
        },
        [decoded] { return decoded; });
}

}  // namespace

TEST(decoded_payload, a_verified_payload_is_kept_and_written_without_decompressing_again) {
    std::string const decompressed = decompressed_payload(files());
    std::string const compressed = bzip2_compress(decompressed);
    decoded_payload kept;
    std::istringstream in(compressed);
    ASSERT_TRUE(verify_payload(in, {}, &kept));
    ASSERT_TRUE(kept.complete());
    EXPECT_EQ(kept.size(), decompressed.size());
    EXPECT_EQ(kept.compressed_size(), compressed.size());

    collecting_sink sink;
    kept.copy_to(sink);
    EXPECT_EQ(sink.bytes, decompressed) << "in order, across the kept chunks";
    EXPECT_LE(sink.largest, bzip2_block_bytes);

    // The stream given to the extraction is not a payload at all: the files
    // come from the kept bytes, each still checked against its CRC-32.
    scratch_folder folder;
    std::uint64_t read = 0;
    ASSERT_TRUE(extract("not a bzip2 stream", &kept, folder, read));
    EXPECT_EQ(read, compressed.size());
    EXPECT_EQ(read_bytes(folder / L"install\\big.bin"), files()[1].data);
    EXPECT_EQ(read_bytes(folder / L"install\\Lang\\Lumenix.de.dll"), "Deutsch");
}

TEST(decoded_payload, bytes_beyond_the_budget_or_of_an_unsound_payload_are_never_handed_on) {
    std::string const decompressed = decompressed_payload(files());
    std::string const compressed = bzip2_compress(decompressed);
    struct {
        char const* what;
        std::size_t budget;
        std::string payload;
    } const cases[] = {
        {"over the budget", decompressed.size() - 1, compressed},
        {"cut short", decoded_payload_budget, compressed.substr(0, compressed.size() - 100)},
        {"with bytes after the stream", decoded_payload_budget, compressed + "x"},
    };
    for (auto const& c : cases) {
        decoded_payload kept(c.budget);
        std::istringstream in(c.payload);
        verify_payload(in, {}, &kept);
        EXPECT_FALSE(kept.complete()) << c.what;
        collecting_sink sink;
        kept.copy_to(sink);
        EXPECT_TRUE(sink.bytes.empty()) << c.what;
        // The extraction then decompresses the stream it is given.
        scratch_folder folder;
        std::uint64_t read = 0;
        EXPECT_TRUE(extract(compressed, &kept, folder, read)) << c.what;
        EXPECT_EQ(read_bytes(folder / L"install\\big.bin"), files()[1].data) << c.what;
    }
}
