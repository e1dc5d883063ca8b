// Reading the log of an earlier installation: what each line gives, what
// ends the reading, and what a faulty file leaves in the fields.
#include "undo/uninstall_log.h"
#include "support/log_files.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <random>

using kiv::log_record;
using kiv::record_type;
using kiv::uninstall_log;

namespace {

// A line holds a position, a hexadecimal number, a done flag and, after the hyphens, the text. The
// number's high byte is the type and its low byte the detail: 0102 gives type 1, installed_file,
// with detail 02. The last line has type 3 and detail 07.
const std::vector<std::string> sample_records = {
    "0000:00ff:1 -- D:\\Apps\\Lumenix 8",
    "0001:0102:1 -- D:\\Apps\\Lumenix 8\\Uninstall.exe",
    "0002:02ff:1 -- D:\\Start Menu\\Lumenix 8.1a.lnk",
    "0003:05ff:1 -- HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumenix 8",
    "0004:06ff:0 -- HKEY_CLASSES_ROOT\\...",
    "0005:07ff:0 -- DirectX Update",
    "0006:0307:1 -- kept as it is",
};

// There is no field for the backup, because expect_records requires it to be empty in every record
// read from a file.
struct expected_record {
    record_type type;
    std::uint8_t detail;
    bool done;
    std::wstring payload;
};

// Entry i is what line i of sample_records must give, so the two lists have to change together.
const std::vector<expected_record> sample_expected = {
    {record_type::created_folder, 0xFF, true, L"D:\\Apps\\Lumenix 8"},
    {record_type::installed_file, 0x02, true, L"D:\\Apps\\Lumenix 8\\Uninstall.exe"},
    {record_type::program_link, 0xFF, true, L"D:\\Start Menu\\Lumenix 8.1a.lnk"},
    {record_type::uninstall_key, 0xFF, true, L""},        // the registry records keep no text
    {record_type::class_registration, 0xFF, false, L""},
    {record_type::directx_update, 0xFF, false, L"DirectX Update"},
    {record_type{3}, 0x07, true, L"kept as it is"},
};

// Both lists are indexed up to count, so it must not exceed the size of expected. A failed ASSERT
// leaves only this helper, and the calling test goes on.
void expect_records(std::vector<log_record> const& got, std::vector<expected_record> const& expected,
                    std::size_t count) {
    ASSERT_EQ(got.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(got[i].type, expected[i].type) << i;
        EXPECT_EQ(got[i].detail, expected[i].detail) << i;
        EXPECT_EQ(got[i].done, expected[i].done) << i;
        EXPECT_EQ(got[i].payload, expected[i].payload) << i;
        EXPECT_TRUE(got[i].backup.empty());
    }
}

// The folder is declared first because the initializers of the three paths use it. One log object
// serves all readings of a test, so what an earlier reading left behind must not show in a later
// one.
struct read_fixture {
    scratch_folder folder;
    std::wstring install = folder / L"Lumenix 8";
    std::wstring shortcuts = folder / L"Start Menu";
    std::wstring path = folder / L"Uninstall.ulog";

    // The folders must really exist, since the reader takes over a folder from the header only if
    // it is there.
    read_fixture() {
        std::filesystem::create_directory(install);
        std::filesystem::create_directory(shortcuts);
    }
    std::vector<std::string> header(std::string const& install_line = "Lumenix 8.1a") const {
        return log_header(install_line, ascii(install), ascii(shortcuts));
    }
    // Each call overwrites the same file and returns the same log, so a reference kept from an
    // earlier call shows the latest reading.
    uninstall_log const& read(std::string const& content) {
        write_bytes(path, content);
        log.read(path);
        return log;
    }
    uninstall_log log;
};

}  // namespace

TEST(uninstall_log_read, the_header_and_every_kind_of_record) {
    read_fixture f;
    auto const& log = f.read(crlf_lines(f.header() + sample_records));
    EXPECT_EQ(log.previous_identity(), L"Lumenix 8.1a");
    EXPECT_EQ(log.install_folder(), f.install);
    EXPECT_EQ(log.shortcut_folder(), f.shortcuts);
    EXPECT_FALSE(log.desktop_shortcut_chosen());  // no desktop link among the records
    expect_records(log.old_records(), sample_expected, sample_expected.size());
    EXPECT_TRUE(log.new_records().empty());
}

TEST(uninstall_log_read, a_desktop_link_record_means_the_desktop_shortcut_was_chosen) {
    read_fixture f;
    auto const& log = f.read(crlf_lines(f.header() + std::vector<std::string>{"0000:04ff:1 -- D:\\Desktop\\L.lnk"}));
    // True is also what a reading cut short by a fault leaves, so this check proves little alone.
    // The record checked below shows that the line was read.
    EXPECT_TRUE(log.desktop_shortcut_chosen());
    ASSERT_EQ(log.old_records().size(), 1u);
    EXPECT_EQ(log.old_records()[0].type, record_type::desktop_link);
}

TEST(uninstall_log_read, the_same_log_in_every_encoding) {
    read_fixture f;
    std::string text = crlf_lines(f.header() + sample_records);
    std::string lf_only;
    // Without the CRs the lines end in LF alone, which must give the same records.
    for (char c : text)
        if (c != '\r') lf_only += c;
    for (auto const& content : {text, "\xEF\xBB\xBF" + text, lf_only, utf16_bytes(text),
                                utf16_bytes(text, true)}) {
        auto const& log = f.read(content);
        EXPECT_EQ(log.previous_identity(), L"Lumenix 8.1a");
        EXPECT_EQ(log.install_folder(), f.install);
        EXPECT_FALSE(log.desktop_shortcut_chosen());
        expect_records(log.old_records(), sample_expected, sample_expected.size());
    }
}

TEST(uninstall_log_read, folders_that_do_not_exist_are_not_taken_over) {
    read_fixture f;
    // The second path is the log itself. read() writes it before parsing, so it exists by then and
    // is refused only for not being a folder. Neither refusal ends the reading.
    auto lines = log_header("Lumenix 8.1a", "D:\\No Such Folder", ascii(f.path));  // a file, not a folder
    auto const& log = f.read(crlf_lines(lines));
    EXPECT_EQ(log.install_folder(), L"");
    EXPECT_EQ(log.shortcut_folder(), L"");
    EXPECT_FALSE(log.desktop_shortcut_chosen());  // read to the end
}

TEST(uninstall_log_read, what_is_skipped_or_ignored) {
    read_fixture f;
    auto h = f.header();
    // Empty lines may stand anywhere, even before the first header line, and lines starting with
    // two slashes are skipped once the header is over.
    std::vector<std::string> lines = {
        "", h[0], "", h[1], h[2], "", "", h[3], h[4], h[5],
        "// a comment after the header",
        "",
        sample_records[0],
        "//// a comment among the records",
        "//",
        "0042 : 0102 : 1   --    D:\\spaced\\out.exe   \t",  // white space between the items
        "7:1ff:1 --",                                          // positions are not checked; no text
    };
    auto const& log = f.read(crlf_lines(lines));
    EXPECT_FALSE(log.desktop_shortcut_chosen());
    // The blanks and the tab after out.exe are gone from the text. Leading zeros are not needed:
    // 1ff splits into type 1 and detail FF, as 01ff would.
    expect_records(log.old_records(),
                   {sample_expected[0],
                    {record_type::installed_file, 0x02, true, L"D:\\spaced\\out.exe"},
                    {record_type::installed_file, 0xFF, true, L""}},
                   3);
}

TEST(uninstall_log_read, an_update_of_an_update_keeps_the_first_identity) {
    read_fixture f;
    // Only the part before the separator is kept; the update note and the identity in parentheses
    // are dropped.
    auto const& log = f.read(crlf_lines(f.header("Lumenix 8.1a -- Update (Lumenix 8.0)")));
    EXPECT_EQ(log.previous_identity(), L"Lumenix 8.1a");
}

// Each of these ends the reading: what was read before stays, and the
// desktop-shortcut choice keeps its default.
TEST(uninstall_log_read, faults_end_the_reading) {
    read_fixture f;
    auto h = f.header();
    struct row {
        const char* name;
        std::vector<std::string> lines;
        // Two for the rows made with records(), where two good lines come before the bad one.
        std::size_t records;         // kept from before the fault
        bool identity;               // previous_identity was read
        bool install_folder;         // install_folder was read
    };
    // The lines are taken by value, so each row changes its own copy and the header h stays whole
    // for the next.
    auto with = [](std::vector<std::string> lines, std::size_t at, std::string line) {
        lines[at] = std::move(line);
        return lines;
    };
    // A good record follows the bad line. A reader that merely skipped the fault would end with
    // three records instead of two.
    auto records = [&](std::string bad) {
        return h + std::vector<std::string>{sample_records[0], sample_records[1], std::move(bad), sample_records[2]};
    };
    // The rows follow the order of the header: a bad install path comes after the identity was
    // read, a bad shortcut path after the install folder too. A line of blanks is a fault although
    // an empty line is not, and an indented comment is one as well. Type 1000000000ff needs 45
    // bits; cut down to its low 16 it would pass as 00ff, a valid created_folder.
    const row rows[] = {
        {"version 2", with(h, 0, "// Uninstall Log File v2"), 0, false, false},
        {"version 0", with(h, 0, "// Uninstall Log File v0"), 0, false, false},
        {"no version", with(h, 0, "// Uninstall Log File"), 0, false, false},
        {"not a log", with(h, 0, "// Setup Log File v1"), 0, false, false},
        {"a record first", std::vector<std::string>{sample_records[0]} + h, 0, false, false},
        {"no Install on the third line", with(h, 2, "// Lumenix 8.1a"), 0, false, false},
        {"no install path", with(h, 3, "// Install Folder : D:\\x"), 0, true, false},
        {"an empty install path", with(h, 3, "// Install Path : "), 0, true, false},
        {"an empty shortcut path", with(h, 4, "// Shortcut Path :"), 0, true, true},
        {"a line of blanks", records("    "), 2, true, true},
        {"type 8", records("0002:0800:1 -- x"), 2, true, true},
        {"a done flag of 2", records("0002:00ff:2 -- x"), 2, true, true},
        {"no separator", records("0002:00ff:1 x"), 2, true, true},
        {"a separator joined to the text", records("0002:00ff:1 --x"), 2, true, true},
        {"a single hyphen", records("0002:00ff:1 - x"), 2, true, true},
        {"a negative position", records("-002:00ff:1 -- x"), 2, true, true},
        {"no position", records(":00ff:1 -- x"), 2, true, true},
        {"a missing colon", records("0002 00ff:1 -- x"), 2, true, true},
        {"a type that is not hexadecimal", records("0002:zz:1 -- x"), 2, true, true},
        {"a type too large to hold", records("0002:1000000000ff:1 -- x"), 2, true, true},
        {"a cut line", records("0002:00f"), 2, true, true},
        {"an indented comment", records("  // comment"), 2, true, true},
    };
    for (auto const& r : rows) {
        auto const& log = f.read(crlf_lines(r.lines));
        // The choice turns false only when the end is reached without a desktop link. None of the
        // rows holds such a link, so true shows that the reading stopped early.
        EXPECT_TRUE(log.desktop_shortcut_chosen()) << r.name;
        EXPECT_EQ(log.old_records().size(), r.records) << r.name;
        EXPECT_EQ(log.previous_identity(), r.identity ? L"Lumenix 8.1a" : L"") << r.name;
        EXPECT_EQ(log.install_folder(), r.install_folder ? f.install : L"") << r.name;
    }
}

TEST(uninstall_log_read, a_missing_file_or_an_empty_path_resets_the_fields) {
    read_fixture f;
    // A good log is read first so that there is something to reset. It has no desktop link and
    // leaves the choice false, so true after the next reading is the default restored and not a
    // leftover.
    f.read(crlf_lines(f.header() + sample_records));
    f.log.read(f.folder / L"missing.ulog");
    EXPECT_TRUE(f.log.old_records().empty());
    EXPECT_EQ(f.log.install_folder(), L"");
    EXPECT_EQ(f.log.previous_identity(), L"");
    EXPECT_TRUE(f.log.desktop_shortcut_chosen());

    // The fields are filled again, or the empty path would be tried on a log that is already
    // reset.
    f.read(crlf_lines(f.header() + sample_records));
    f.log.read(L"");
    EXPECT_TRUE(f.log.old_records().empty());
    EXPECT_EQ(f.log.shortcut_folder(), L"");
    EXPECT_TRUE(f.log.desktop_shortcut_chosen());
}

TEST(uninstall_log_read, a_file_holding_only_a_mark_is_read_to_its_end) {
    read_fixture f;
    // The two bytes are a UTF-16 mark with no text behind it. Unlike a missing file, this one
    // opens and reaches its end, so the choice becomes false even without a header.
    auto const& log = f.read("\xFF\xFE");
    EXPECT_TRUE(log.old_records().empty());
    EXPECT_FALSE(log.desktop_shortcut_chosen());
}

TEST(uninstall_log_read, a_truncated_file_keeps_the_records_before_the_cut) {
    read_fixture f;
    auto lines = f.header() + sample_records;
    // An eighth record, a desktop link, follows the seven samples, hence the limit of size() + 1
    // below.
    lines.push_back("0007:04ff:1 -- D:\\Desktop\\L.lnk");
    for (auto const& full : {crlf_lines(lines), utf16_bytes(crlf_lines(lines))}) {
        // The cuts run from the empty file to the whole one. In the UTF-16 form every odd cut
        // falls inside a unit.
        for (std::size_t cut = 0; cut <= full.size(); ++cut) {
            auto const& log = f.read(full.substr(0, cut));
            auto const& got = log.old_records();
            // The limit also guards the loop: with at most eight records, i stops at 6, the last
            // index of sample_expected. Writing i + 1 < size() avoids the wrap that size() - 1
            // would give for no records.
            ASSERT_LE(got.size(), sample_expected.size() + 1) << cut;
            // Every record but the last (whose text may be cut) is whole.
            for (std::size_t i = 0; i + 1 < got.size(); ++i) {
                EXPECT_EQ(got[i].type, sample_expected[i].type) << cut;
                EXPECT_EQ(got[i].payload, sample_expected[i].payload) << cut;
            }
        }
    }
}

TEST(uninstall_log_read, garbage_never_escapes_the_reader) {
    read_fixture f;
    // The seed is fixed, so a failing input comes back in the next run.
    std::mt19937 random(2026);
    const std::string header = crlf_lines(f.header());
    for (int i = 0; i < 300; ++i) {
        // The length runs from 0 to 199, so empty input can occur too, and the bytes may include
        // zeros and line ends.
        std::string junk(random() % 200, '\0');
        for (char& c : junk) c = static_cast<char>(random() % 256);
        // Plain garbage, garbage after a good header, and garbage marked as UTF-16.
        for (auto const& content : {junk, header + junk, "\xFF\xFE" + junk})
            EXPECT_NO_THROW(f.read(content));
    }
    // Undecodable bytes inside a record's text become U+FFFD; the record stays.
    auto const& log = f.read(crlf_lines(f.header() + std::vector<std::string>{"0000:00ff:1 -- D:\\\xC3\xA9t\xE9\xFF"}));
    ASSERT_EQ(log.old_records().size(), 1u);
    EXPECT_EQ(log.old_records()[0].payload, L"D:\\\u00E9t\uFFFD\uFFFD");
}
