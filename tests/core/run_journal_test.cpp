// The journal of a run: its file format, read back as its complete entries
// only; each entry on the disk before the change it announces; and a run
// stopped after any entry undone from the journal alone.
#include "undo/run_journal.h"
#include "undo/uninstall_log.h"
#include "text/crc32.h"
#include "support/records_fixture.h"
#include "guarded_files/link_guard.h"
#include "winsys/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

using kiv::journal_entry;
using kiv::log_record;
using kiv::record_type;

namespace {

journal_entry change(record_type type, std::wstring payload, std::wstring backup = {}, std::wstring base = {}) {
    journal_entry entry;
    entry.type = journal_entry::kind::change;
    entry.record = log_record{type, std::move(payload), std::move(backup), false, 2, false, std::move(base)};
    return entry;
}

std::vector<journal_entry> sample_entries() {
    journal_entry read_only;
    read_only.type = journal_entry::kind::read_only;
    read_only.path = L"C:\\Program Files (x86)\\Veltrand Works\\Lumenix 8\\Lumenix.exe";
    journal_entry product_path;
    product_path.type = journal_entry::kind::product_path;
    product_path.product_path.view_32 = {true, 1, {'C', 0, ':', 0, 0, 0}};
    return {change(record_type::created_folder, L"C:\\Program Files (x86)\\Veltrand Works"),
            change(record_type::installed_file, L"C:\\P\\L\\Lumenix.exe", L"C:\\Windows\\SystemTemp\\v\\kiv-0a1b2.tmp",
                   L"C:\\P"),
            change(record_type::uninstall_key, {}), read_only, product_path,
            change(record_type::desktop_link, L"C:\\Users\\Public\\Desktop\\Lumenix \u00e9\u6f22.lnk")};
}

std::string journal_of(std::vector<journal_entry> const& entries, bool done) {
    std::string bytes = kiv::journal_header();
    for (auto const& entry : entries) bytes += kiv::encode_journal_entry(entry);
    if (done) bytes += kiv::encode_journal_entry({});
    return bytes;
}

void expect_same(journal_entry const& a, journal_entry const& b) {
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.record.type, b.record.type);
    EXPECT_EQ(a.record.payload, b.record.payload);
    EXPECT_EQ(a.record.backup, b.record.backup);
    EXPECT_EQ(a.record.base, b.record.base);
    EXPECT_EQ(a.record.detail, b.record.detail);
    EXPECT_EQ(a.record.unsaved_original, b.record.unsaved_original);
    EXPECT_EQ(a.path, b.path);
    EXPECT_TRUE(a.product_path == b.product_path);
}

}  // namespace

TEST(run_journal, a_journal_cut_at_any_byte_reads_as_its_complete_entries) {
    auto const entries = sample_entries();
    std::string const whole = journal_of(entries, true);
    std::vector<std::size_t> ends;  // where each entry ends
    std::size_t at = kiv::journal_header().size();
    for (auto const& entry : entries) ends.push_back(at += kiv::encode_journal_entry(entry).size());
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        auto const read = kiv::read_journal(std::string_view(whole).substr(0, cut));
        if (cut < kiv::journal_header().size()) {
            EXPECT_FALSE(read.trusted) << cut;
            continue;
        }
        ASSERT_TRUE(read.trusted) << cut;
        std::size_t const complete = std::upper_bound(ends.begin(), ends.end(), cut) - ends.begin();
        ASSERT_EQ(read.entries.size(), complete) << cut;
        for (std::size_t i = 0; i < complete; ++i) expect_same(read.entries[i], entries[i]);
        EXPECT_EQ(read.done, cut == whole.size()) << cut;
        bool const between_entries = cut == kiv::journal_header().size() || cut == whole.size() ||
                                     std::binary_search(ends.begin(), ends.end(), cut);
        EXPECT_EQ(read.torn_end, !between_entries) << cut;
    }
}

TEST(run_journal, damage_before_the_last_entry_makes_it_untrusted) {
    auto const entries = sample_entries();
    std::string const whole = journal_of(entries, false);
    std::size_t const header = kiv::journal_header().size();
    std::size_t const last = whole.size() - kiv::encode_journal_entry(entries.back()).size();
    struct {
        char const* what;
        std::size_t at;
        bool trusted;
    } const cases[] = {
        {"the header", 1, false},
        {"the version", 5, false},
        {"the first entry's size", header, false},
        {"the first entry's size check", header + 5, false},
        {"the first entry's CRC", header + 9, false},
        {"the first entry's body", header + 12, false},
        {"the last entry's size", last, false},
        {"the last entry's size check", last + 4, false},
        {"the last entry's body: torn, ignored", whole.size() - 1, true},
        {"the last entry's CRC: torn, ignored", last + 8, true},
    };
    for (auto const& c : cases) {
        std::string damaged = whole;
        damaged[c.at] = static_cast<char>(damaged[c.at] ^ 0x5A);
        auto const read = kiv::read_journal(damaged);
        EXPECT_EQ(read.trusted, c.trusted) << c.what;
        if (read.trusted) {
            EXPECT_EQ(read.entries.size(), entries.size() - 1) << c.what;
            EXPECT_TRUE(read.torn_end) << c.what;
        }
    }
    // Every byte before the last entry's body CRC, changed in any bit: the
    // journal cannot be trusted, however the change reads.
    for (std::size_t at = 0; at < last + 8; ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            std::string damaged = whole;
            damaged[at] = static_cast<char>(damaged[at] ^ (1 << bit));
            EXPECT_FALSE(kiv::read_journal(damaged).trusted) << "byte " << at << ", bit " << bit;
        }
    }
    // A sound entry of an unknown kind, and anything after the end.
    char const kind = 9;
    std::string const size("\x01\0\0\0", 4);
    std::string unknown = kiv::journal_header() + size;
    for (std::uint32_t const crc : {crc32_of(size.data(), size.size()), crc32_of(&kind, 1)})
        for (int shift = 0; shift < 32; shift += 8) unknown += static_cast<char>(crc >> shift);
    unknown += kind;
    unknown += kiv::encode_journal_entry(entries.front());
    EXPECT_FALSE(kiv::read_journal(unknown).trusted);
    EXPECT_FALSE(kiv::read_journal(journal_of(entries, true) + kiv::encode_journal_entry(entries.front())).trusted);
    EXPECT_FALSE(kiv::read_journal(journal_of(entries, true) + "\x01").trusted);
}

// A size field changed in the middle of the journal, so that its entry would
// run past the end of the file or end exactly there, as a torn last entry
// does: damage all the same, never the stop's torn end (which would let the
// entries after it go unseen and their backups be deleted).
TEST(run_journal, a_damaged_size_in_the_middle_is_not_a_torn_end) {
    auto const entries = sample_entries();
    std::string const whole = journal_of(entries, false);
    std::size_t const second = kiv::journal_header().size() + kiv::encode_journal_entry(entries[0]).size();
    std::uint32_t const to_the_end = static_cast<std::uint32_t>(whole.size() - second - 12);
    for (std::uint32_t const size : {to_the_end, to_the_end + 1, to_the_end + 1000, 1u << 19}) {
        std::string damaged = whole;
        for (int i = 0; i < 4; ++i) damaged[second + i] = static_cast<char>(size >> 8 * i);
        auto const read = kiv::read_journal(damaged);
        EXPECT_FALSE(read.trusted) << "size " << size << ", " << read.entries.size() << " entries read";
    }
}

namespace {

// Thrown where the run stops, as a kill would stop it: past every handler
// of the program's own (they catch std::exception).
struct stopped {};

// The journal's file: it stops the run after `appends` appends, each entry
// on the disk (or torn in half with `tear`), and before each change entry
// checks that the change it announces is not yet made.
struct stopping_sink final : kiv::journal_sink {
    std::string bytes;
    int appends = -1;
    bool tear = false;
    std::vector<std::string> too_late;

    void append(std::string_view more) override {
        if (appends == 0) {
            if (tear) bytes.append(more.substr(0, more.size() / 2));
            throw stopped{};
        }
        if (appends > 0) --appends;
        check(more);
        bytes.append(more);
    }

    void check(std::string_view more) {
        auto const read = kiv::read_journal(kiv::journal_header() + std::string(more));
        if (read.entries.empty() || read.entries[0].type != journal_entry::kind::change) return;
        log_record const& record = read.entries[0].record;
        std::error_code ec;
        if (!record.backup.empty() && std::filesystem::exists(kiv::native_path(record.backup), ec))
            too_late.push_back("backup already made: " + kiv::native_path(record.backup).string());
        bool const is_there = std::filesystem::exists(kiv::native_path(record.payload), ec);
        if (record.backup.empty() && is_there && record.type == record_type::created_folder)
            too_late.push_back("folder already made: " + kiv::native_path(record.payload).string());
        if (record.backup.empty() && is_there && record.type == record_type::installed_file &&
            kiv::native_path(record.payload).filename() != "Uninstall.ulog" &&
            kiv::native_path(record.payload).filename() != "Uninstall.sums")
            too_late.push_back("file already written: " + kiv::native_path(record.payload).string());
    }
};

std::map<std::string, std::string> contents(std::wstring const& folder) {
    std::map<std::string, std::string> found;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(kiv::native_path(folder))) {
        std::string const name = std::filesystem::relative(entry.path(), kiv::native_path(folder)).generic_string();
        found[name] = entry.is_directory() ? "<folder>" : read_bytes(kiv::wide_path(entry.path()));
    }
    return found;
}

void write_file(kiv::uninstall_log& log, std::wstring const& path, std::string_view bytes, bool copy = false) {
    ASSERT_FALSE(log.add_file(path, 2, copy));
    write_bytes(path, bytes);
    log.complete_last(true, L"");
}

// An update over an earlier installation, made by the records as the
// installer makes it: folders, a replaced program and data file, new files,
// a read-only program, and the log written at the end.
void update(records_fixture& f, kiv::run_journal& journal) {
    f.log.keep_backups_in(f.temp.path());
    f.log.keep_journal(&journal);
    ASSERT_TRUE(f.log.create_folders(f.folder / L"Lang\\de"));
    write_file(f.log, f.folder / L"Lumenix.exe", "program 8.2c");
    write_file(f.log, f.folder / L"settings.cfg", "settings 8.2c", true);
    write_file(f.log, f.folder / L"Lang\\de\\texts.txt", "Texte");
    ASSERT_TRUE(f.log.note_read_only(f.folder / L"Lumenix.exe"));
    ASSERT_TRUE(kiv::set_read_only_below(L"", f.folder / L"Lumenix.exe", true));
    ASSERT_TRUE(f.log.write(f.folder / L"Uninstall.ulog", f.folder.path(), {}));
}

}  // namespace

TEST(run_journal, a_run_stopped_after_any_entry_is_undone_from_its_journal) {
    for (bool const tear : {false, true}) {
        for (int appends = 0; appends < 100; ++appends) {
            SCOPED_TRACE(testing::Message() << "stopped after " << appends << " appends" << (tear ? ", torn" : ""));
            records_fixture f;
            write_bytes(f.folder / L"Lumenix.exe", "program 8.1a");
            write_bytes(f.folder / L"settings.cfg", "settings changed by the user");
            write_bytes(f.folder / L"Uninstall.ulog", "the earlier log");
            auto const before = contents(f.folder.path());

            stopping_sink sink;
            sink.appends = appends;
            sink.tear = tear;
            bool finished = false;
            try {
                kiv::run_journal journal(sink);
                update(f, journal);
                finished = true;
            } catch (stopped const&) {
            }
            EXPECT_TRUE(sink.too_late.empty()) << testing::PrintToString(sink.too_late);
            auto const journal = kiv::read_journal(sink.bytes);
            if (appends == 0) {
                EXPECT_FALSE(journal.trusted) << "no header, no change";
                EXPECT_EQ(contents(f.folder.path()), before);
                continue;
            }
            ASSERT_TRUE(journal.trusted);
            if (journal.done) {
                EXPECT_EQ(read_bytes(f.folder / L"Lumenix.exe"), "program 8.2c") << "completed, not undone";
                if (finished) break;
                continue;
            }
            for (auto const& failure : kiv::undo_journal(journal.entries))
                ADD_FAILURE() << kiv::native_path(failure.name) << ": " << failure.error.message();
            EXPECT_EQ(contents(f.folder.path()), before);
            // Stopped again while undoing: undone once more, nothing lost.
            for (auto const& failure : kiv::undo_journal(journal.entries))
                ADD_FAILURE() << kiv::native_path(failure.name) << ": " << failure.error.message();
            EXPECT_EQ(contents(f.folder.path()), before);
        }
    }
}
