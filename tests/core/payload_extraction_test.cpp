// Extraction of payloads made by the tests: notifications, files on disk and
// the failures of damaged, short, long and interrupted archives.
#include "bzip2/compress_error.h"
#include "payload/payload.h"
#include "payload/payload_destinations.h"
#include "payload/shell_folder.h"
#include "support/payload_maker.h"
#include "support/scratch_folder.h"
#include "text/path_text.h"
#include "guarded_files/protected_folder.h"
#include "winsys/scoped_seam.h"

#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

// One notification as the callback saw it.
struct event {
    // The position of the alternative in the variant: 0 started, 1 finished, 2 file_begin, 3
    // file_end, 4 progress, 5 failed. The tests compare these plain numbers, so reordering the
    // variant changes what they mean.
    std::size_t index;
    std::wstring path;       // file_begin, file_end, failed
    std::uint64_t a = 0, b = 0;  // finished: read/total; progress: position/total
    std::error_code error;   // failed
};

using answer_policy = std::function<notification::result(event const&)>;

// What one extraction returned, with its notifications in the order they arrived. The last event
// therefore shows how the extraction ended.
struct run {
    bool ok = false;
    std::vector<event> events;

    // Copies the matching events in arrival order. An empty result is how a test states that a
    // notification never came.
    std::vector<event> of(std::size_t index) const {
        std::vector<event> found;
        for (auto const& e : events)
            if (e.index == index) found.push_back(e);
        return found;
    }
    // Expects exactly one failed notification. The check is not fatal, so with none an empty event
    // is returned instead of indexing an empty vector, and its default error then fails the
    // caller's comparison.
    event failure() const {
        auto const failed = of(5);
        EXPECT_EQ(failed.size(), 1u);
        return failed.empty() ? event{} : failed[0];
    }
};

// Runs one extraction below the scratch folder: <InstallPath> becomes "install" and <Temporary>
// becomes "work". The policy chooses the answer to each notification; without one everything
// proceeds.
run extract(std::string const& compressed, scratch_folder const& folder, answer_policy policy = {}) {
    std::istringstream in(compressed);
    run result;
    auto const callback = [&](notification n) {
        // Alternatives without a branch below, such as started, keep the zero numbers, the empty
        // path and the empty error.
        event e{n.index(), {}, 0, 0, {}};
        std::visit(
            [&](auto const& alternative) {
                using type = std::decay_t<decltype(alternative)>;
                if constexpr (std::is_same_v<type, notification::finished>) {
                    e.a = alternative.bytes_read;
                    e.b = alternative.total;
                } else if constexpr (std::is_same_v<type, notification::progress>) {
                    e.a = alternative.position;
                    e.b = alternative.total;
                } else if constexpr (std::is_same_v<type, notification::file_begin> ||
                                     std::is_same_v<type, notification::file_end>) {
                    // The path is copied out of the entry, so the event can be read after the
                    // extraction is over and its entries are gone.
                    e.path = alternative.entry->destination;
                } else if constexpr (std::is_same_v<type, notification::failed>) {
                    e.error = alternative.error;
                    e.path = alternative.path;
                }
            },
            n);
        // Recorded before the policy is asked, so a notification answered with abort or skip, or
        // one whose policy throws, is still in the list.
        result.events.push_back(e);
        // An empty std::function throws when called, so the default policy has to be tested for
        // first.
        return policy ? policy(e) : notification::result::proceed;
    };
    result.ok = extract_payload(in, folder / L"install", L"", folder / L"work", callback);
    return result;
}

// Three files: a small one, one across several blocks, one in a sub-folder.
std::vector<test_file> three_files() {
    // The data sizes matter to the tests that compute offsets: "main program" is 12 bytes, so
    // big.bin begins 12 bytes after the directory, and "Deutsch" closes the payload with 7 bytes.
    return {
        {L"C:\\build\\Lumenix.exe", L"<InstallPath>", main_program, "main program"},
        {L"C:\\build\\big.bin", L"<InstallPath>", sample, noise(10000)},
        {L"C:\\build\\lang\\Lumenix.de.dll", L"<InstallPath>\\Lang", language_module, "Deutsch"},
    };
}

}  // namespace

// Checks the whole sequence of an extraction without faults: started, one progress for the
// directory, then begin, progress and end for each file, and finished last.
TEST(payload_extraction, the_notifications_in_order) {
    // Ties the numbers used for the first and last alternatives to their types, so inserting an
    // alternative between them stops the compilation instead of shifting the meaning of the tests.
    static_assert(std::is_same_v<std::variant_alternative_t<0, notification::variant>, notification::started>);
    static_assert(std::is_same_v<std::variant_alternative_t<5, notification::variant>, notification::failed>);
    scratch_folder folder;
    auto const files = three_files();
    std::string const decompressed = decompressed_payload(files);
    std::string const compressed = bzip2_compress(decompressed);
    run const r = extract(compressed, folder);
    ASSERT_TRUE(r.ok);

    // The directory's size is taken from building it separately, so the reader's own idea of where
    // the data starts is checked against an independent number.
    std::uint64_t const header = build_payload_directory(test_entries(files)).size();
    std::uint64_t const total = decompressed.size();
    // Fatal, because events[1] is read below and a shorter list would be indexed past its end.
    ASSERT_GE(r.events.size(), 3u);
    EXPECT_EQ(r.events.front().index, 0u);
    EXPECT_EQ(r.events[1].index, 4u);  // the directory is read
    EXPECT_EQ(r.events[1].a, header);
    EXPECT_EQ(r.events[1].b, total);
    EXPECT_EQ(r.events.back().index, 1u);
    // finished mixes two measures: the bytes read count the compressed input, while the total
    // counts decompressed bytes.
    EXPECT_EQ(r.events.back().a, compressed.size());
    EXPECT_EQ(r.events.back().b, total);

    // Every file begins and ends in directory order; progress moves by at
    // most one block and ends at the total.
    std::vector<std::wstring> const expected = {folder / L"install\\Lumenix.exe", folder / L"install\\big.bin",
                                                folder / L"install\\Lang\\Lumenix.de.dll"};
    std::vector<std::wstring> begun, ended;
    // Starts at the end of the directory, which the second event has already reported, so the
    // first progress inside a file must lie beyond it.
    std::uint64_t position = header;
    // True between a file_begin and its file_end. The loop thereby checks that files never overlap
    // and that data progress arrives only while a file is open.
    bool inside = false;
    for (auto const& e : r.events) {
        if (e.index == 2) {
            EXPECT_FALSE(inside);
            inside = true;
            begun.push_back(e.path);
        } else if (e.index == 3) {
            EXPECT_TRUE(inside);
            inside = false;
            ended.push_back(e.path);
        } else if (e.index == 4 && e.a != header) {
            EXPECT_TRUE(inside);
            EXPECT_GT(e.a, position);
            // The subtraction is unsigned: a position that moved backwards would wrap to a huge
            // difference and fail here as well.
            EXPECT_LE(e.a - position, bzip2_block_bytes);
            position = e.a;
        }
    }
    EXPECT_EQ(position, total);
    EXPECT_EQ(begun, expected);
    EXPECT_EQ(ended, expected);
    // The comparison sits inside EXPECT_TRUE, so a mismatch prints the file's index and not its
    // whole contents.
    for (std::size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(read_bytes(expected[i]) == files[i].data) << i;
    EXPECT_TRUE(r.of(5).empty());
}

// A directory without entries takes 12 bytes. That is the whole payload, so the single progress
// already stands at 12 of 12 and finished follows at once.
TEST(payload_extraction, a_directory_alone) {
    scratch_folder folder;
    std::string const compressed = bzip2_compress(decompressed_payload({}));
    run const r = extract(compressed, folder);
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(r.events.size(), 3u);
    EXPECT_EQ(r.events[0].index, 0u);
    EXPECT_EQ(r.events[1].index, 4u);
    EXPECT_EQ(r.events[1].a, 12u);
    EXPECT_EQ(r.events[1].b, 12u);
    EXPECT_EQ(r.events[2].index, 1u);
    EXPECT_EQ(r.events[2].b, 12u);
}

// The directory may arrive in any two pieces. The last split, header + 1, hands over the complete
// directory together with the first data byte, so one part crosses the border between them.
TEST(payload_extraction, the_directory_split_at_every_byte) {
    auto const files = three_files();
    std::string const decompressed = decompressed_payload(files);
    std::size_t const header = build_payload_directory(test_entries(files)).size();
    for (std::size_t split = 1; split <= header + 1; ++split) {
        scratch_folder folder;
        std::vector<std::size_t> seen;
        // The archive is fed decompressed bytes directly, without bzip2 in between, so the test
        // alone decides where the pieces are cut. A fresh folder and archive for each split keep
        // one round from hiding the failure of another.
        payload_archive archive(folder / L"install", L"", L"", [&](notification n) {
            seen.push_back(n.index());
            return notification::result::proceed;
        });
        // Two calls, each repeated until its part is consumed.
        for (auto [from, to] : {std::pair<std::size_t, std::size_t>{0, split}, {split, decompressed.size()}}) {
            while (from < to) from += archive.write(decompressed.data() + from, to - from);
        }
        // finish comes after the last byte has been consumed; it is the call that tells a complete
        // payload from one that merely stopped.
        ASSERT_TRUE(archive.finish()) << split;
        EXPECT_EQ(archive.header_size(), header);
        EXPECT_EQ(archive.position(), decompressed.size());
        ASSERT_EQ(archive.entries().size(), 3u);
        EXPECT_EQ(archive.entries()[2].destination, folder / L"install\\Lang\\Lumenix.de.dll");
        EXPECT_EQ(read_bytes(folder / L"install\\Lang\\Lumenix.de.dll"), "Deutsch") << split;
        // Three ends for each split: no file is reported twice or lost when the directory comes in
        // two parts.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 3u), 3) << split;
    }
}

// The smallest possible calls: both the directory and the file data must be put together across
// calls.
TEST(payload_extraction, one_byte_at_a_time) {
    scratch_folder folder;
    auto const files = three_files();
    std::string const decompressed = decompressed_payload(files);
    std::size_t progress = 0;
    payload_archive archive(folder / L"install", L"", L"", [&](notification n) {
        // The comparison gives a bool, which adds 1 for a progress notification and 0 for the
        // others.
        progress += n.index() == 4;
        return notification::result::proceed;
    });
    // Advances by what write says it consumed, not by what was offered. A call that consumed
    // nothing would repeat forever.
    for (std::size_t at = 0; at < decompressed.size();) at += archive.write(decompressed.data() + at, 1);
    EXPECT_TRUE(archive.finish());
    // The directory is reported once, when it is complete, and after that each one-byte call gives
    // a progress of its own.
    EXPECT_EQ(progress, 1 + (decompressed.size() - archive.header_size()));
    EXPECT_TRUE(read_bytes(folder / L"install\\big.bin") == files[1].data);
}

TEST(payload_extraction, a_skipped_entry_is_read_past_and_not_written) {
    scratch_folder folder;
    auto files = three_files();
    auto entries = test_entries(files);
    // Changed after the entries were computed, so the directory carries a wrong CRC while the data
    // itself is intact.
    entries[1].crc32 ^= 1;  // a CRC that would fail if the entry were checked
    std::string decompressed = build_payload_directory(entries);
    // The payload is put together by hand here, because the directory has to be built from the
    // changed entries.
    for (auto const& f : files) decompressed += f.data;
    std::wstring const skipped = folder / L"install\\big.bin";
    run const r = extract(bzip2_compress(decompressed), folder, [&](event const& e) {
        return e.index == 2 && e.path == skipped ? notification::result::skip : notification::result::proceed;
    });
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(exists(skipped));
    EXPECT_EQ(read_bytes(folder / L"install\\Lang\\Lumenix.de.dll"), "Deutsch");
    // A skipped file is still announced, since the announcement is what the skip answers. It gets
    // no end, which leaves three begins and two ends.
    EXPECT_EQ(r.of(2).size(), 3u);
    ASSERT_EQ(r.of(3).size(), 2u);
    EXPECT_NE(r.of(3)[0].path, skipped);
    EXPECT_NE(r.of(3)[1].path, skipped);
    // Its bytes still advance the position: progress passes through them.
    auto const progress = r.of(4);
    EXPECT_EQ(progress.back().a, decompressed.size());
    // Where big.bin starts in the decompressed bytes: after the directory and the 12 bytes of the
    // first file.
    std::size_t const skipped_start = entries.size() ? build_payload_directory(entries).size() + files[0].data.size() : 0;
    // The comparisons are strict, so a report at either edge of the skipped entry is not enough.
    // At least one must fall among its bytes.
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [&](event const& e) {
        return e.a > skipped_start && e.a < skipped_start + files[1].data.size();
    }));
}

// Answers skip to everything except file_begin. All three files still get their end, so the answer
// has the effect of proceed there.
TEST(payload_extraction, skip_is_honoured_for_file_begin_only) {
    scratch_folder folder;
    run const r = extract(bzip2_compress(decompressed_payload(three_files())), folder,
                          [](event const& e) { return e.index == 2 ? notification::result::proceed : notification::result::skip; });
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.of(3).size(), 3u);
}

// 7 is cast to the answer type without being one of its named answers. The extraction must carry
// on instead of stopping or leaving files out.
TEST(payload_extraction, answers_outside_the_table_count_as_proceed) {
    scratch_folder folder;
    run const r = extract(bzip2_compress(decompressed_payload(three_files())), folder,
                          [](event const&) { return static_cast<notification::result>(7); });
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.of(3).size(), 3u);
}

TEST(payload_extraction, a_read_only_destination_is_overwritten) {
    scratch_folder folder;
    std::wstring const target = folder / L"install\\Lumenix.exe";
    // The folder has to exist before the older file can be opened in it.
    fs::create_directories(fs::path(folder / L"install"));
    { std::ofstream(fs::path(target)) << "an older program"; }
    // The write permissions are taken away after the file is written. Its 16 old bytes are longer
    // than the 12 new ones, so an overwrite that did not truncate would leave a visible tail.
    fs::permissions(fs::path(target), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    ASSERT_TRUE(extract(bzip2_compress(decompressed_payload(three_files())), folder).ok);
    EXPECT_EQ(read_bytes(target), "main program");
    // The replaced file must not stay read-only: its owner can write to it afterwards.
    EXPECT_NE(fs::status(fs::path(target)).permissions() & fs::perms::owner_write, fs::perms::none);
}

// The source folders a and b play no part in the destination, which is <InstallPath> plus the file
// name, so both entries lead to same.txt.
TEST(payload_extraction, the_later_of_two_entries_for_one_destination_wins) {
    scratch_folder folder;
    std::vector<test_file> const files = {
        {L"a\\same.txt", L"<InstallPath>", 0, "first version, longer"},
        {L"b\\same.txt", L"<InstallPath>", 0, "second"},
    };
    run const r = extract(bzip2_compress(decompressed_payload(files)), folder);
    ASSERT_TRUE(r.ok);
    // The first version is longer than the second, so this also shows that nothing of it is left
    // behind the six new bytes.
    EXPECT_EQ(read_bytes(folder / L"install\\same.txt"), "second");
    // Both entries are written in full, one after the other; neither is dropped as a duplicate.
    EXPECT_EQ(r.of(3).size(), 2u);
}

TEST(payload_extraction, entries_of_size_zero_anywhere) {
    scratch_folder folder;
    // Empty entries stand before the data, right after it and at the very end. No byte arrives for
    // them, so they have to be begun and ended without one, even after the last data byte.
    std::vector<test_file> const files = {
        {L"first.txt", L"<InstallPath>", 0, ""},
        {L"middle.txt", L"<InstallPath>", 0, "data"},
        {L"empty.txt", L"<InstallPath>\\Sub", 0, ""},
        {L"last.txt", L"<Temporary>", 5, ""},
    };
    run const r = extract(bzip2_compress(decompressed_payload(files)), folder);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.of(3).size(), 4u);
    EXPECT_TRUE(exists(folder / L"install\\first.txt"));
    EXPECT_TRUE(exists(folder / L"install\\Sub\\empty.txt"));
    // <Temporary> leads to the work folder that extract passes in.
    EXPECT_TRUE(exists(folder / L"work\\last.txt"));
    EXPECT_EQ(fs::file_size(fs::path(folder / L"work\\last.txt")), 0u);
}

// A file's CRC can be compared only after its last byte, so the damaged file is already on disk
// when the failure is reported.
TEST(payload_extraction, a_flipped_data_byte_fails_the_checksum_after_writing_the_file) {
    scratch_folder folder;
    auto const files = three_files();
    std::string decompressed = decompressed_payload(files);
    std::size_t const big_start = build_payload_directory(test_entries(files)).size() + files[0].data.size();
    // Flipped before compression, so the bzip2 stream is valid and the CRC in the directory is
    // what catches the damage. The offset lies inside big.bin.
    decompressed[big_start + 5000] ^= 0x01;
    run const r = extract(bzip2_compress(decompressed), folder);
    EXPECT_FALSE(r.ok);
    std::wstring const big = folder / L"install\\big.bin";
    event const failure = r.failure();
    EXPECT_EQ(failure.error, compress_errc::invalid_checksum);
    EXPECT_EQ(failure.path, big);
    // The file stays as written; the next entry never began.
    EXPECT_TRUE(read_bytes(big) == decompressed.substr(big_start, files[1].data.size()));
    // The small file and big.bin began, but only the small one ended. The failure takes the place
    // of big.bin's end.
    EXPECT_EQ(r.of(2).size(), 2u);
    EXPECT_EQ(r.of(3).size(), 1u);
    EXPECT_FALSE(exists(folder / L"install\\Lang\\Lumenix.de.dll"));
    EXPECT_TRUE(r.of(1).empty());
}

// The extra byte lies beyond the total given by the directory. No file is open at that point, so
// the failure carries no path.
TEST(payload_extraction, one_byte_too_many_fails_when_it_arrives) {
    scratch_folder folder;
    run const r = extract(bzip2_compress(decompressed_payload(three_files()) + "X"), folder);
    EXPECT_FALSE(r.ok);
    event const failure = r.failure();
    EXPECT_EQ(failure.error, compress_errc::unexpected_error);
    EXPECT_EQ(failure.path, L"");
    EXPECT_EQ(r.of(3).size(), 3u);  // every file was written and checked before
    EXPECT_TRUE(r.of(1).empty());
}

// Without its final byte the last file has 6 of its 7 bytes. Nothing is wrong until the input
// ends, so the failure comes from the end check and names the file still open.
TEST(payload_extraction, one_byte_short_fails_at_the_end) {
    scratch_folder folder;
    std::string decompressed = decompressed_payload(three_files());
    decompressed.pop_back();
    run const r = extract(bzip2_compress(decompressed), folder);
    EXPECT_FALSE(r.ok);
    std::wstring const last = folder / L"install\\Lang\\Lumenix.de.dll";
    event const failure = r.failure();
    EXPECT_EQ(failure.error, compress_errc::unexpected_error);
    EXPECT_EQ(failure.path, last);
    ASSERT_EQ(r.of(2).size(), 3u);
    EXPECT_EQ(r.of(2).back().path, last);
    EXPECT_EQ(r.of(3).size(), 2u);
    // The failure closes the sequence: neither an end for the open file nor finished comes after
    // it.
    EXPECT_EQ(r.events.back().index, 5u);
}

// The last 3 bytes of the directory are missing and no file data follows.
TEST(payload_extraction, a_directory_cut_short_fails_at_the_end) {
    scratch_folder folder;
    std::string const directory = build_payload_directory(test_entries(three_files()));
    run const r = extract(bzip2_compress(directory.substr(0, directory.size() - 3)), folder);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure().error, compress_errc::unexpected_error);
    // The directory's progress is sent once it is complete, so a partial one gives no progress at
    // all.
    EXPECT_TRUE(r.of(4).empty());
}

TEST(payload_extraction, damaged_or_truncated_compressed_data_is_a_bzip2_error) {
    std::string const compressed = bzip2_compress(decompressed_payload(three_files()));
    std::string bad_signature = compressed;
    bad_signature[3] = '0';  // no block size
    std::string bad_stream_crc = compressed;
    // The stream CRC is the last field of a bzip2 stream, followed by at most 7 padding bits. The
    // byte before the last therefore lies wholly within the CRC.
    bad_stream_crc[bad_stream_crc.size() - 2] ^= 0x10;  // every block is fine, the stream CRC is not
    // The end marker takes 6 bytes and the stream CRC 4, so cutting 10 bytes removes nearly all of
    // both. Bytes after a stream must begin another stream, which "junk" does not.
    for (std::string const& bad : {bad_signature, bad_stream_crc, compressed.substr(0, compressed.size() - 10),
                                   compressed + "junk"}) {
        scratch_folder folder;
        run const r = extract(bad, folder);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.failure().error, compress_errc::bzip2_error);
    }
}

TEST(payload_extraction, a_damaged_block_fails_whatever_reaches_the_files_first) {
    // libbzip2 checks a block's CRC after it has handed out the block's bytes,
    // so damage inside a block may first show as a wrong directory or file CRC.
    std::string const compressed = bzip2_compress(decompressed_payload(three_files()));
    // One place near the start, one in the middle and one near the end. Offset 20 is past the 4
    // bytes of the stream header and the 10 bytes of the first block's marker and CRC.
    for (std::size_t at : {std::size_t{20}, compressed.size() / 2, compressed.size() - 40}) {
        std::string damaged = compressed;
        damaged[at] ^= 0x40;
        scratch_folder folder;
        run const r = extract(damaged, folder);
        EXPECT_FALSE(r.ok) << at;
        // Which of the three codes appears depends on what the damaged bytes decode to. The test
        // fixes that the extraction fails, not which check notices first.
        EXPECT_TRUE(r.failure().error == compress_errc::bzip2_error ||
                    r.failure().error == compress_errc::invalid_checksum ||
                    r.failure().error == compress_errc::unexpected_error)
            << at << " " << r.failure().error;
        EXPECT_TRUE(r.of(1).empty());
    }
}

TEST(payload_extraction, a_directory_that_does_not_fit_fails) {
    // 11 is one less than the 12 bytes of a directory without entries, and 2^40 is far more than
    // the 108 bytes that are supplied.
    for (std::uint64_t header_size : {0ull, 11ull, 1ull << 40}) {
        std::string bytes(8, '\0');
        // The payload begins with the directory's size as 8 bytes, lowest first. 11 gives 0B and
        // seven zeros; 2^40 sets just the sixth byte, to 1.
        for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((header_size >> (8 * i)) & 0xFF);
        scratch_folder folder;
        // The 100 bytes behind the size keep the two small values from failing merely because the
        // input ends.
        run const r = extract(bzip2_compress(bytes + std::string(100, 'x')), folder);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.failure().error, compress_errc::unexpected_error) << header_size;
    }
}

TEST(payload_extraction, abort_is_honoured_where_the_table_says) {
    std::string const compressed = bzip2_compress(decompressed_payload(three_files()));
    struct row {
        std::size_t index;  // the notification answered with abort
        bool ok;
        // False leaves the failure's path unchecked; it does not require an empty one.
        bool path_expected;
    };
    // started and finished answers are ignored.
    for (row const r : {row{0, true, false}, row{1, true, false}, row{2, false, false}, row{3, false, true},
                        row{4, false, false}}) {
        scratch_folder folder;
        int progress_seen = 0;
        run const result = extract(compressed, folder, [&](event const& e) {
            // Lets the first two progress notifications pass, so the abort for row 4 falls on the
            // third. The first of them is the directory's. The counter moves only for progress,
            // because && stops at other events.
            if (e.index == 4 && ++progress_seen < 3) return notification::result::proceed;
            return e.index == r.index ? notification::result::abort : notification::result::proceed;
        });
        EXPECT_EQ(result.ok, r.ok) << r.index;
        // These rows succeed, and failure() would report the missing failed notification as an
        // error.
        if (r.ok) continue;
        event const failure = result.failure();
        EXPECT_EQ(failure.error, compress_errc::interrupted) << r.index;
        if (r.path_expected) {
            // The first file_end is the one answered with abort, so the failure names the first
            // file even though it is complete.
            EXPECT_EQ(failure.path, folder / L"install\\Lumenix.exe");
        }
        EXPECT_EQ(result.events.back().index, 5u);
    }
}

TEST(payload_extraction, abort_on_progress_while_a_file_is_written_names_it) {
    scratch_folder folder;
    auto const files = three_files();
    std::size_t const header = build_payload_directory(test_entries(files)).size();
    // The directory's progress stands exactly at the header size and is let through. The next one
    // belongs to the first file, which the failure must name.
    run const r = extract(bzip2_compress(decompressed_payload(files)), folder, [&](event const& e) {
        return e.index == 4 && e.a > header ? notification::result::abort : notification::result::proceed;
    });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure().error, compress_errc::interrupted);
    EXPECT_EQ(r.failure().path, folder / L"install\\Lumenix.exe");
}

// An exception thrown by the callback does not leave extract_payload. Its code is carried into a
// failed notification and the call returns false.
TEST(payload_extraction, an_exception_from_the_started_handler_fails_before_reading) {
    scratch_folder folder;
    std::istringstream in(bzip2_compress(decompressed_payload(three_files())));
    std::vector<event> failures;
    bool const ok = extract_payload(in, folder / L"install", L"", L"", [&](notification n) {
        if (n.index() == 0) throw std::system_error(compress_errc::verification_failed);
        // The failure arrives through the same callback that threw, so the handler must throw for
        // started alone.
        if (auto const* f = std::get_if<notification::failed>(&n)) failures.push_back({5, f->path, 0, 0, f->error});
        return notification::result::proceed;
    });
    EXPECT_FALSE(ok);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].error, compress_errc::verification_failed);
    // Nothing was taken from the stream. tellg gives -1 on a failed stream, so 0 also shows that
    // its state is still good.
    EXPECT_EQ(in.tellg(), 0);
    EXPECT_FALSE(exists(folder / L"install"));
}

TEST(payload_extraction, a_destination_that_cannot_be_created_gives_the_system_error) {
    scratch_folder folder;
    // The parent folder has to be there before a plain file can be put in the place of "install".
    fs::create_directories(fs::path(folder.path()));
    { std::ofstream(fs::path(folder / L"install")) << "a file where the folder belongs"; }
    run const r = extract(bzip2_compress(decompressed_payload(three_files())), folder);
    EXPECT_FALSE(r.ok);
    event const failure = r.failure();
#ifdef _WIN32
    // Error categories are single objects compared by address, so this checks which family the
    // code belongs to.
    EXPECT_EQ(&failure.error.category(), &std::system_category());
#else
    EXPECT_EQ(&failure.error.category(), &std::generic_category());
#endif
    // The number depends on the system, so the test asks only for a real error and not for a
    // particular one.
    EXPECT_NE(failure.error.value(), 0);
    EXPECT_EQ(failure.path, folder / L"install\\Lumenix.exe");
}

namespace {
// The lookup and the grant below are plain functions that cannot capture a test's locals, so the
// test leaves the root and collects the grants in these variables.
std::wstring extraction_shell_root;
// Gives each shell folder a place of its own below the root, named after the folder, so nothing
// reaches the machine's real ones.
std::wstring extraction_lookup(int id) { return join_path(extraction_shell_root, shell_folder_name(id)); }
std::vector<std::wstring> extraction_grants;
// Notes which folder was asked about, in order and with repeats, and always agrees.
users_grant_decision record_extraction_grant(std::wstring const&, std::wstring const& folder) {
    extraction_grants.push_back(folder);
    return users_grant_decision::grant;
}
}  // namespace

TEST(payload_extraction, shared_folders_are_granted_as_files_arrive) {
    scratch_folder folder;
    extraction_shell_root = folder / L"shell";
    // The list outlives a single test run, so grants from an earlier run in the same process would
    // otherwise be counted.
    extraction_grants.clear();
    kiv::scoped_seam const lookup(replace_shell_folder_lookup, &extraction_lookup);
    kiv::scoped_seam const grant(replace_shared_folder_grant, &record_extraction_grant);
    std::vector<test_file> const files = {
        {L"program.exe", L"<InstallPath>", main_program, "program"},
        {L"settings.xml", L"<CommonData>\\Veltrand Works\\Lumenix 8", shared_data, "<settings/>"},
        {L"other.xml", L"<CommonData>\\Veltrand Works\\Other Product", shared_data, "<other/>"},
        {L"user.xml", L"<UserData>\\Veltrand Works\\Lumenix 8", shared_data, "<user/>"},
    };
    // The grants as they stood when settings.xml ended. They show that its folders were granted by
    // then and that those of later files were not yet.
    std::vector<std::wstring> grants_at_end_of_settings;
    std::istringstream in(bzip2_compress(decompressed_payload(files)));
    bool const ok = extract_payload(in, folder / L"install", L"", L"", [&](notification n) {
        if (auto const* end = std::get_if<notification::file_end>(&n); end && end->entry->source_path == L"settings.xml")
            grants_at_end_of_settings = extraction_grants;
        return notification::result::proceed;
    });
    ASSERT_TRUE(ok);
    std::wstring const works = folder / L"shell\\CommonData\\Veltrand Works";
    EXPECT_EQ(grants_at_end_of_settings, (std::vector<std::wstring>{works, works + path_separator + L"Lumenix 8"}));
    // The common "Veltrand Works" folder is granted once, although two entries go below it. The
    // entry under <UserData> adds no grant, even though it carries the same shared_data flag.
    EXPECT_EQ(extraction_grants, (std::vector<std::wstring>{works, works + path_separator + L"Lumenix 8",
                                                            works + path_separator + L"Other Product"}));
    EXPECT_EQ(read_bytes(folder / L"shell\\UserData\\Veltrand Works\\Lumenix 8\\user.xml"), "<user/>");
}

namespace {
// The profile below the root; the user's data pointed outside it, as the
// user's own registry may, the documents inside it.
std::wstring redirected_root, redirected_profile, redirected_data, redirected_documents;
// Answers the three folders the test is about from the variables above. Other ids get a folder
// below the root, outside the profile.
std::wstring redirected_lookup(int id) {
    switch (id) {
    case csidl::profile: return redirected_profile;
    case csidl::appdata: return redirected_data;
    case csidl::personal: return redirected_documents;
    default: return join_path(redirected_root, shell_folder_name(id));
    }
}
}  // namespace

TEST(payload_extraction, a_folder_of_the_users_own_outside_the_profile_gets_nothing) {
    scratch_folder folder;
    redirected_root = folder.path();
    redirected_profile = folder / L"Profile";
    redirected_data = folder / L"Elsewhere";
    redirected_documents = folder / L"Profile\\Documents";
    // In place before the extraction and until the end of the test, because the
    // payload_destinations built further down also looks folders up.
    kiv::scoped_seam const lookup(replace_shell_folder_lookup, &redirected_lookup);
    std::vector<test_file> const files = {
        {L"program.exe", L"<InstallPath>", main_program, "program"},
        {L"user.xml", L"<UserData>\\Veltrand Works", shared_data, "<user/>"},
        {L"letter.txt", L"<Documents>\\Veltrand Works", sample, "letter"},
    };
    // The callback proceeds with every file: the refusal is the reader's own.
    run const r = extract(bzip2_compress(decompressed_payload(files)), folder);
    // Refusing one file does not fail the extraction; the files after it are still written.
    ASSERT_TRUE(r.ok);
    // The refusal comes before any folder is created, so not even an empty one is left outside the
    // profile.
    EXPECT_FALSE(fs::exists(fs::path(folder / L"Elsewhere")));
    EXPECT_EQ(read_bytes(folder / L"Profile\\Documents\\Veltrand Works\\letter.txt"), "letter");
    // The file is still announced, so that its line can say it failed.
    std::vector<std::wstring> begun;
    for (auto const& e : r.of(2)) begun.push_back(e.path);
    EXPECT_EQ(begun, (std::vector<std::wstring>{folder / L"install\\program.exe",
                                                folder / L"Elsewhere\\Veltrand Works\\user.xml",
                                                folder / L"Profile\\Documents\\Veltrand Works\\letter.txt"}));
    EXPECT_EQ(r.of(3).size(), 2u);  // no end for the refused file

    // The way to a folder of the user's own is guarded from the profile
    // down: the user may put a link anywhere below it.
    payload_destinations const d(folder / L"install", L"", L"");
    // The base is the profile and not the documents folder itself, which the user could have
    // replaced.
    EXPECT_EQ(d.guard_base(L"<Documents>\\X"), folder / L"Profile");
    EXPECT_TRUE(d.outside_user_profile(L"<UserData>\\X"));
    EXPECT_FALSE(d.outside_user_profile(L"<Documents>\\X"));
    // With this lookup <CommonData> also lies outside the profile, yet the answer is false: the
    // question applies to the user's own folders and not to shared ones.
    EXPECT_FALSE(d.outside_user_profile(L"<CommonData>\\X"));
}

TEST(payload_extraction, an_unavailable_shell_folder_fails_before_any_file) {
    scratch_folder folder;
    // Every lookup gives an empty path, as for a folder the system cannot name.
    kiv::scoped_seam const no_folders(replace_shell_folder_lookup, [](int) { return std::wstring(); });
    run const r = extract(bzip2_compress(decompressed_payload({{L"a.txt", L"<InstallPath>", 0, "a"},
                                                               {L"b.txt", L"<UserData>\\X", 3, "b"}})),
                          folder);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure().error, compress_errc::unexpected_error);
    // a.txt needs no shell folder and comes first, yet it is not begun. The destinations of all
    // entries are settled before the first file is started.
    EXPECT_TRUE(r.of(2).empty());
    EXPECT_FALSE(exists(folder / L"install\\a.txt"));
}

// The check covers the compression and not the payload inside it: "more" and an empty text pass
// although neither is a directory.
TEST(payload_verification, complete_streams_only) {
    std::string const compressed = bzip2_compress(decompressed_payload(three_files()));
    std::string flipped = compressed;
    flipped[flipped.size() / 2] ^= 0x40;
    struct row {
        std::string data;
        bool ok;
        char const* what;
    };
    // Streams may follow one another, and a stream of nothing is complete, but an input without
    // any stream is not.
    row const rows[] = {
        {compressed, true, "a payload"},
        {compressed + bzip2_compress("more"), true, "two streams"},
        {bzip2_compress(""), true, "an empty stream"},
        {compressed.substr(0, compressed.size() - 1), false, "the last byte missing"},
        {compressed + "x", false, "a byte after the stream"},
        {flipped, false, "a flipped byte"},
        {"", false, "nothing"},
    };
    for (auto const& r : rows) {
        std::istringstream in(r.data);
        EXPECT_EQ(verify_payload(in), r.ok) << r.what;
    }
    // A verified stream is read again after its state is cleared.
    memory_istream in(compressed.data(), compressed.size());
    ASSERT_TRUE(verify_payload(in));
    // Reading to the end can leave failbit set along with eofbit, and seekg does nothing while
    // failbit is set, so the state is cleared before the seek.
    in.clear();
    in.seekg(0);
    EXPECT_TRUE(verify_payload(in));
}

TEST(payload_errors, exceptions_become_codes) {
    // The code for a stream failure is taken from errno when that is set. A value left by an
    // earlier call would hide the exception's own code, which is expected first.
    errno = 0;
#ifdef _WIN32
    _doserrno = 0;
#endif
    EXPECT_EQ(payload_error_code(std::ios_base::failure("stream")), std::error_code(std::io_errc::stream));
    errno = ENOSPC;
    // The same exception now gives the system's reason, which says more than the general stream
    // error.
    EXPECT_EQ(payload_error_code(std::ios_base::failure("stream")), std::error_code(ENOSPC, std::generic_category()));
#ifdef _WIN32
    _doserrno = 112;  // ERROR_DISK_FULL comes before errno
    EXPECT_EQ(payload_error_code(std::ios_base::failure("stream")), std::error_code(112, std::system_category()));
    _doserrno = 0;
#endif
    // Back to zero, so that the remaining expectations cannot owe their codes to the value set
    // above.
    errno = 0;
    // The library's own number is not kept; the exception maps to the one code for bzip2 errors.
    EXPECT_EQ(payload_error_code(bzip2_error(-4)), compress_errc::bzip2_error);
    EXPECT_EQ(payload_error_code(std::system_error(5, std::system_category())), std::error_code(5, std::system_category()));
    EXPECT_EQ(payload_error_code(std::system_error(compress_errc::invalid_checksum)), compress_errc::invalid_checksum);
    // filesystem_error derives from std::system_error, so the code it carries comes through
    // unchanged.
    EXPECT_EQ(payload_error_code(fs::filesystem_error("x", std::error_code(13, std::generic_category()))),
              std::error_code(13, std::generic_category()));
    // Boost's exception is a std::runtime_error and not a std::system_error, so it needs handling
    // of its own. Its category has to become the matching standard one, or the comparison fails.
    EXPECT_EQ(payload_error_code(boost::system::system_error(13, boost::system::generic_category())),
              std::error_code(13, std::generic_category()));
    EXPECT_EQ(payload_error_code(boost::system::system_error(5, boost::system::system_category())),
              std::error_code(5, std::system_category()));
    EXPECT_EQ(payload_error_code(std::runtime_error("other")), compress_errc::unexpected_error);
    // bad_alloc is not a runtime_error, so the fallback has to cover more than the case above.
    EXPECT_EQ(payload_error_code(std::bad_alloc()), compress_errc::unexpected_error);
}

TEST(payload_files, crc_of_a_file_read_back) {
    scratch_folder folder;
    std::string const data = noise(200000, 7);
    std::wstring const path = folder / L"file.bin";
    { std::ofstream(fs::path(path), std::ios_base::binary) << data; }
    // The stream that wrote the file was a temporary, closed at the end of its statement, so all
    // bytes are in the file before it is read.
    EXPECT_EQ(file_crc32(path), crc32_of(data.data(), data.size()));
    { std::ofstream(fs::path(folder / L"empty.bin"), std::ios_base::binary); }
    // The CRC-32 of no bytes is 0, so an empty file is a valid case and not an error.
    EXPECT_EQ(file_crc32(folder / L"empty.bin"), 0u);
    // Caught by hand because the exception's path and code are checked too. An exception of
    // another type leaves the test and fails it.
    try {
        file_crc32(folder / L"missing.bin");
        ADD_FAILURE() << "a missing file gave a CRC";
    } catch (fs::filesystem_error const& e) {
        EXPECT_EQ(e.path1().wstring(), folder / L"missing.bin");
        EXPECT_TRUE(e.code());
    }
}

#ifndef _WIN32
// The working folder, where the DirectX engine is extracted and loaded from,
// is created writable by its owner alone, whatever the umask says.
TEST(payload_extraction, the_working_folder_is_made_writable_by_its_owner_only) {
    scratch_folder folder;
    std::vector<test_file> const files = {
        {L"C:\\build\\DSETUP.dll", L"<Temporary>", runtime_setup, "engine"},
        {L"C:\\build\\dxupdate.cab", L"<Temporary>", runtime_setup, "cabinet"},
    };
    // With a umask of 0 nothing is masked away, so narrower permissions must come from the
    // creation itself. The umask belongs to the whole process and is put back before the first
    // check that can leave the test.
    mode_t const umask_before = ::umask(0);
    run const result = extract(bzip2_compress(decompressed_payload(files)), folder);
    ::umask(umask_before);
    ASSERT_TRUE(result.ok);
    auto const status = std::filesystem::status(kiv::native_path(folder / L"work"));
    ASSERT_TRUE(std::filesystem::is_directory(status));
    // Read, write and enter for the owner, read and enter for everyone else: 0755. The mask drops
    // special bits such as set-group-id, which are not at issue here.
    EXPECT_EQ(status.permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                  std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                  std::filesystem::perms::others_exec);
    // The second file got into the folder that was made for the first, so a later entry does not
    // trip over a folder the extraction created itself.
    EXPECT_TRUE(std::filesystem::exists(kiv::native_path(folder / L"work\\dxupdate.cab")));
}

TEST(payload_extraction, a_protected_folder_is_never_one_that_exists) {
    scratch_folder folder;
    std::filesystem::create_directory(kiv::native_path(folder / L"taken"));
    // A folder that is already there may have another owner or wider permissions, so the call
    // fails instead of taking it over.
    EXPECT_THROW(kiv::create_protected_folder(folder / L"taken"),
                 std::filesystem::filesystem_error);
}
#endif

// The installation folder is held for the whole extraction, and the folders
// of its files are held from that handle: a folder renamed away between two
// files, and another put at its name (natively a link to another folder),
// never gets the second file. (Windows refuses to rename a held folder;
// Wine renames it, which shows where the file goes.)
TEST(payload_extraction, the_files_go_into_the_held_installation_folder_even_when_its_name_is_taken) {
    scratch_folder folder;
    std::wstring const install = folder / L"Games\\Lumenix 8";
    std::wstring const elsewhere = folder / L"elsewhere";
    // Has the same inner name as the installation folder. Once "Games" links to "elsewhere", the
    // old path leads here, and a file written by name would land in it without any error.
    std::wstring const elsewhere_inner = folder / L"elsewhere\\Lumenix 8";
    fs::create_directories(kiv::native_path(install));
    fs::create_directories(kiv::native_path(elsewhere_inner));
    // Opened once the folder exists and before the extraction, and declared outside it, so the
    // handle stays valid until the call returns.
    kiv::folder_chain const held(L"", install);
    ASSERT_TRUE(held.complete());
    bool renamed = false;
    std::istringstream in(bzip2_compress(decompressed_payload(three_files())));
    bool const ok = extract_payload(
        in, install, L"", L"",
        [&](notification n) {
            // Acts once, at the end of the first file, which leaves big.bin and the language file
            // to be written after the swap.
            if (std::holds_alternative<notification::file_end>(n) && !renamed) {
                std::error_code ec;
                // The parent is renamed, not the installation folder itself, so the path breaks
                // one level above the held folder.
                fs::rename(kiv::native_path(folder / L"Games"), kiv::native_path(folder / L"moved"), ec);
                if (ec) return notification::result::proceed;  // held: cannot be renamed here
                renamed = true;
#ifdef _WIN32
                // A new, empty folder takes the old name. The check at the end shows that it
                // stayed empty.
                fs::create_directories(kiv::native_path(install));
#else
                fs::create_directory_symlink(kiv::native_path(elsewhere), kiv::native_path(folder / L"Games"));
#endif
            }
            return notification::result::proceed;
        },
        {}, &held);
    ASSERT_TRUE(ok);
    // Without the rename there is nothing more to show. That the extraction succeeded has already
    // been checked.
    if (!renamed) GTEST_SKIP() << "the held folder cannot be renamed here";
    // The file followed the folder to its new place, although the path passed to the extraction no
    // longer leads there.
    EXPECT_EQ(read_bytes(folder / L"moved\\Lumenix 8\\big.bin"), noise(10000));
    // "Lang" did not exist before the swap, so its creation is shown to start from the held folder
    // as well.
    EXPECT_EQ(read_bytes(folder / L"moved\\Lumenix 8\\Lang\\Lumenix.de.dll"), "Deutsch");
    EXPECT_TRUE(fs::is_empty(kiv::native_path(elsewhere_inner)));
#ifdef _WIN32
    EXPECT_TRUE(fs::is_empty(kiv::native_path(install)));
#endif
}
