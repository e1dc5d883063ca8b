// The payload's decompressed bytes kept by its verification in a temporary
// file: written by the extraction in place of a second decompression, only
// when complete, and never when they changed in their file.
#include "payload/decoded_payload.h"
#include "payload/decoded_spool.h"
#include "bzip2/compress_error.h"
#include "payload/payload.h"
#include "support/payload_maker.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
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

// A store in memory whose bytes a test can change after they were kept.
struct changeable_store final : decoded_store {
    std::string* bytes;
    explicit changeable_store(std::string* kept) : bytes(kept) {}
    void write(char const* data, std::size_t size) override { bytes->append(data, size); }
    void read_at(std::uint64_t offset, char* data, std::size_t size) const override {
        bytes->copy(data, size, static_cast<std::size_t>(offset));
    }
    std::wstring place() const override { return L"memory"; }
};

decoded_store_maker spool() {
    return [] { return open_decoded_spool(); };
}

}  // namespace

TEST(decoded_payload, a_verified_payload_is_kept_in_its_file_and_written_without_decompressing_again) {
    std::string const decompressed = decompressed_payload(files());
    std::string const compressed = bzip2_compress(decompressed);
    decoded_payload kept(spool());
    std::istringstream in(compressed);
    ASSERT_TRUE(verify_payload(in, {}, &kept));
    ASSERT_TRUE(kept.complete());
    EXPECT_EQ(kept.size(), decompressed.size());
    EXPECT_EQ(kept.compressed_size(), compressed.size());
    EXPECT_FALSE(kept.place().empty());

    collecting_sink sink;
    kept.copy_to(sink);
    EXPECT_EQ(sink.bytes, decompressed) << "in order, across the pieces of the file";
    EXPECT_LE(sink.largest, bzip2_block_bytes);

    // The stream given to the extraction is not a payload at all: the files
    // come from the kept bytes, each still checked against its CRC-32.
    scratch_folder folder;
    std::uint64_t read = 0;
    ASSERT_TRUE(extract("not a bzip2 stream", &kept, folder, read));
    EXPECT_EQ(read, compressed.size());
    EXPECT_EQ(read_bytes(folder / L"install\\big.bin"), files()[1].data);
    EXPECT_EQ(read_bytes(folder / L"install\\Lang\\Lumenix.de.dll"), "Deutsch");

    kept.release();
    EXPECT_FALSE(kept.complete());
    EXPECT_TRUE(kept.place().empty());
}

TEST(decoded_payload, bytes_not_kept_whole_or_of_an_unsound_payload_are_never_handed_on) {
    std::string const decompressed = decompressed_payload(files());
    std::string const compressed = bzip2_compress(decompressed);
    struct {
        char const* what;
        decoded_store_maker store;
        std::string payload;
        bool says_why;  // the store's failure is kept for the log
    } const cases[] = {
        {"no room on the disk", [] { return open_decoded_spool(std::numeric_limits<std::uint64_t>::max() / 2); },
         compressed, true},
        {"no file can be made",
         []() -> std::unique_ptr<decoded_store> {
             throw std::filesystem::filesystem_error("cannot create file", std::make_error_code(std::errc::permission_denied));
         },
         compressed, true},
        {"cut short", spool(), compressed.substr(0, compressed.size() - 100), false},
        {"with bytes after the stream", spool(), compressed + "x", false},
    };
    for (auto const& c : cases) {
        decoded_payload kept(c.store);
        std::istringstream in(c.payload);
        verify_payload(in, {}, &kept);
        EXPECT_FALSE(kept.complete()) << c.what;
        EXPECT_TRUE(kept.place().empty()) << c.what << ": nothing is left in a file";
        EXPECT_EQ(!kept.not_kept_because().empty(), c.says_why) << c.what;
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

// Bytes changed in their file after the verification: the piece that holds
// them is refused before any of its bytes reaches a file.
TEST(decoded_payload, bytes_changed_after_the_verification_never_reach_a_file) {
    std::string const decompressed = decompressed_payload(files());
    std::string const compressed = bzip2_compress(decompressed);
    std::string stored;
    decoded_payload kept([&stored] { return std::make_unique<changeable_store>(&stored); });
    std::istringstream in(compressed);
    ASSERT_TRUE(verify_payload(in, {}, &kept));
    ASSERT_TRUE(kept.complete());
    std::size_t const changed = decompressed.find(files()[1].data) + 2 * decoded_payload::piece_bytes + 17;
    ASSERT_LT(changed, decompressed.size());
    stored[changed] = static_cast<char>(stored[changed] ^ 0x20);

    collecting_sink sink;
    try {
        kept.copy_to(sink);
        ADD_FAILURE() << "the changed piece was handed on";
    } catch (std::system_error const& failure) {
        EXPECT_EQ(failure.code(), make_error_code(compress_errc::invalid_checksum));
    }
    EXPECT_EQ(sink.bytes, decompressed.substr(0, changed / decoded_payload::piece_bytes * decoded_payload::piece_bytes));

    scratch_folder folder;
    std::uint64_t read = 0;
    EXPECT_FALSE(extract(compressed, &kept, folder, read));
    std::string const written = read_bytes(folder / L"install\\big.bin");
    EXPECT_LT(written.size(), files()[1].data.size());
    EXPECT_TRUE(files()[1].data.starts_with(written)) << "only the bytes before the changed piece";
}
