// Recording changes and writing the log: the file's bytes, the merge with the
// earlier installation's records, and reading back what was written.
#include "product/product.h"
#include "undo/uninstall_log.h"
#include "support/log_files.h"
#include "support/records_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using kiv::log_record;
using kiv::record_type;
using kiv::uninstall_log;

namespace {

// Adds to the shared fixture, which supplies `folder` and `log`, the two directions a test needs.
// read_old feeds an earlier log through the real reader, so that write() has records to merge, and
// written turns the bytes of the result back into text that can be compared.
struct write_fixture : records_fixture {
    // Base class members are built before this initialiser runs, so `folder` already exists here.
    std::wstring path = folder / L"Uninstall.ulog";

    // Reads an earlier log made of `lines`.
    void read_old(std::vector<std::string> const& lines) {
        // The earlier log has a name of its own, so that a later write to `path` leaves it alone.
        auto old = folder / L"old.ulog";
        write_bytes(old, crlf_lines(lines));
        log.read(old);
        // Header lines start with "//", so what is left is the number of records expected. Without
        // this check a reader that stopped early would hand the merge fewer records, and a test
        // could pass for the wrong reason. An empty line would be counted as a record too, so
        // `lines` must not hold one.
        auto records = std::count_if(lines.begin(), lines.end(), [](auto const& l) { return !l.starts_with("//"); });
        EXPECT_EQ(log.old_records().size(), static_cast<std::size_t>(records)) << "the old log was not read whole";
    }
    // The written file as text: after the UTF-16 mark, one unit per character.
    std::wstring written() const {
        std::string bytes = read_bytes(path);
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
        std::wstring text;
        // Each pair is joined low byte first, for instance 41 00 gives 0x0041. The casts to
        // unsigned char matter because plain char may be signed, and a byte such as E9 would then
        // spread ones into the upper half. An odd byte at the end is dropped without notice.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                         static_cast<unsigned char>(bytes[i + 1]) << 8);
        return text;
    }
};

// Splits at CR LF, and expects the last line to be ended as well. For "a\r\nb\r\n" the loop yields
// "a" and "b" and leaves `start` at 6, the size of the text. Anything after the last line end is
// reported as a failure and does not appear in the result.
std::vector<std::wstring> lines_of(std::wstring const& text) {
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "text after the last line end";
    return lines;
}

// Keeps the order of the records, so that comparing the result checks their sequence along with
// their texts.
std::vector<std::wstring> payloads(std::vector<log_record> const& records) {
    std::vector<std::wstring> out;
    for (auto const& r : records) out.push_back(r.payload);
    return out;
}

}  // namespace

// The whole file, byte for byte, against the format written out by hand.
TEST(uninstall_log_write, the_file_byte_for_byte) {
    write_fixture f;
    // Six old records, of which four should survive. The desktop shortcut (04) and the uninstall
    // key (05) are recorded again below, and the new records take their place. The header carries
    // an update note of its own, so the test also shows that just "Lumenix 8.1a" is taken over as
    // the previous name.
    f.read_old(log_header("Lumenix 8.1a -- Update (Lumenix 8.0)", "D:\\Apps\\Lumenix 8", "D:\\Menu") +
               std::vector<std::string>{
                   "0000:00ff:1 -- D:\\Apps\\Lumenix 8",
                   "0001:0103:1 -- D:\\Apps\\Lumenix 8\\Data\\settings.cfg",
                   "0002:0300:1 -- D:\\Apps\\Lumenix 8\\legacy.dat",
                   "0003:04ff:1 -- D:\\Desktop\\Lumenix 8.1a.lnk",
                   "0004:05ff:1 -- HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumenix 8",
                   "0005:07ff:1 -- DirectX Update",
               });
    const std::wstring program = f.folder / L"Lumenix 8";
    // The real folder is made inside the scratch folder, while the D: paths in the old log serve
    // as plain text for the merge.
    ASSERT_TRUE(f.log.create_folders(program));
    EXPECT_FALSE(f.log.add_file(program + L"/Uninstall.exe", 2, false));
    // Empty text leaves the path given to add_file as the payload. The shortcut below is completed
    // with a text, and that text becomes its payload.
    f.log.complete_last(true, L"");
    f.log.add_shortcut(true, f.folder.path());
    f.log.complete_last(true, L"D:\\Desktop\\Lumenix 8.2c.lnk");
    f.log.add_uninstall_key(nullptr);
    f.log.complete_last(true, L"");
    f.log.add_class_registration();
    // A change that failed still gets its line, with 0 instead of 1 after the second colon.
    f.log.complete_last(false, L"");
    ASSERT_TRUE(f.log.write(f.path, L"D:\\Apps\\Lumenix 8", L"D:\\Start Menu\\Lumenix 8"));

    // A record line holds the position, two digits of type, two of detail, the done flag and the
    // payload. So "0005:0102:1" is record 5 of type 01 with detail 02, completed. Surviving old
    // records come first and all are numbered afresh, which moves the DirectX line from 0005 to
    // 0003.
    const std::wstring expected =
        L"// Uninstall Log File v1\r\n"
        L"// ############ WARNING: Do not delete or modify this file. ############\r\n"
        L"// Install Lumenix 8.2c -- Update (Lumenix 8.1a)\r\n"
        L"// Install Path : D:\\Apps\\Lumenix 8\r\n"
        L"// Shortcut Path : D:\\Start Menu\\Lumenix 8\r\n"
        L"// ----------------------------------------------------------------------------------------------------\r\n"
        L"0000:00ff:1 -- D:\\Apps\\Lumenix 8\r\n"
        L"0001:0103:1 -- D:\\Apps\\Lumenix 8\\Data\\settings.cfg\r\n"
        L"0002:0300:1 -- D:\\Apps\\Lumenix 8\\legacy.dat\r\n"
        L"0003:07ff:1 -- DirectX Update\r\n"
        L"0004:00ff:1 -- " + program + L"\r\n"
        L"0005:0102:1 -- " + program + L"/Uninstall.exe\r\n"
        L"0006:04ff:1 -- D:\\Desktop\\Lumenix 8.2c.lnk\r\n"
        L"0007:05ff:1 -- HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumenix 8\r\n"
        L"0008:06ff:0 -- HKEY_CLASSES_ROOT\\...\r\n";
    EXPECT_EQ(read_bytes(f.path), utf16le_bytes(expected));
    // write() leaves the merged list in new_records, here four survivors and five new ones, and
    // empties the old list.
    EXPECT_TRUE(f.log.old_records().empty());
    EXPECT_EQ(f.log.new_records().size(), 9u);
}

TEST(uninstall_log_write, a_first_installation_names_no_update) {
    write_fixture f;
    // An empty path stands for having no earlier log, so there is no previous name to put into the
    // header.
    f.log.read(L"");
    ASSERT_TRUE(f.log.write(f.path, L"C:\\P", L"C:\\S"));
    EXPECT_EQ(lines_of(f.written())[2], L"// Install Lumenix 8.2c");
    // The six header lines are written even when there is no record to follow them.
    EXPECT_EQ(lines_of(f.written()).size(), 6u);
}

TEST(uninstall_log_write, positions_go_past_9999) {
    write_fixture f;
    // Adding a record does not complete the one before it. The single complete_last after the loop
    // therefore marks just the last record as done, which is why the lines checked below end in 0,
    // 0 and 1.
    for (int i = 0; i < 10001; ++i) f.log.add_class_registration();
    f.log.complete_last(true, L"");
    ASSERT_TRUE(f.log.write(f.path, L"", L""));
    auto lines = lines_of(f.written());
    // Six header lines come first, so record n stands at index 6 + n.
    ASSERT_EQ(lines.size(), 6u + 10001u);
    EXPECT_EQ(lines[3], L"// Install Path : ");
    EXPECT_EQ(lines[6], L"0000:06ff:0 -- HKEY_CLASSES_ROOT\\...");
    EXPECT_EQ(lines[6 + 9999], L"9999:06ff:0 -- HKEY_CLASSES_ROOT\\...");
    // Four digits are the least width and not a limit, so position 10000 takes five and nothing is
    // cut or wrapped.
    EXPECT_EQ(lines[6 + 10000], L"10000:06ff:1 -- HKEY_CLASSES_ROOT\\...");
}

TEST(uninstall_log_write, reading_back_gives_every_record) {
    // The records below cover files, both shortcuts, a folder, the registry kinds and DirectX,
    // with completed and failed ones mixed, so that a lost done flag would show.
    write_fixture f;
    const std::wstring program = f.folder / L"Program";
    f.log.create_folders(program);
    f.log.add_file(program + L"/Lumenix.exe", 0, false);
    f.log.complete_last(true, L"");
    f.log.add_file(program + L"/data.cfg", 3, true);
    f.log.complete_last(false, L"");
    f.log.add_shortcut(false, f.folder.path());
    f.log.complete_last(true, f.folder / L"Lumenix 8.2c.lnk");
    f.log.add_shortcut(true, f.folder.path());
    f.log.complete_last(false, L"");
    f.log.add_uninstall_key(nullptr);
    f.log.complete_last(true, L"");
    f.log.add_class_registration();
    f.log.complete_last(true, L"");
    f.log.add_directx_update();
    f.log.complete_last(false, L"");
    ASSERT_TRUE(f.log.write(f.path, program, f.folder.path()));
    // Taken after write(), because that call builds the final list which the file mirrors.
    auto written = f.log.new_records();

    uninstall_log again;
    again.read(f.path);
    EXPECT_EQ(again.previous_identity(), product_full_name());
    EXPECT_EQ(again.install_folder(), program);
    EXPECT_EQ(again.shortcut_folder(), f.folder.path());
    // The desktop shortcut was completed as failed above, yet it counts as chosen: the user's
    // choice does not depend on whether the link could be made.
    EXPECT_TRUE(again.desktop_shortcut_chosen());
    auto const& read = again.old_records();
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].type, written[i].type) << i;
        EXPECT_EQ(read[i].detail, written[i].detail) << i;
        EXPECT_EQ(read[i].done, written[i].done) << i;
        // The file shows a key path for these two kinds, but the reader leaves their payload
        // empty.
        const bool registry = read[i].type == record_type::uninstall_key ||
                              read[i].type == record_type::class_registration;
        // The DirectX record was completed without a text, while its line in the file has a fixed
        // one, so the literal is compared in place of the payload in memory.
        const std::wstring text = read[i].type == record_type::directx_update ? L"DirectX Update" : written[i].payload;
        EXPECT_EQ(read[i].payload, registry ? L"" : text) << i;
    }
}

TEST(uninstall_log_write, the_written_log_is_read_only_and_can_be_written_again) {
    write_fixture f;
    ASSERT_TRUE(f.log.write(f.path, L"a", L"b"));
    auto permissions = std::filesystem::status(f.path).permissions();
    // The owner's write permission has to be gone, so the second write below must cope with a
    // read-only file at its own path.
    EXPECT_EQ(permissions & std::filesystem::perms::owner_write, std::filesystem::perms::none);
    f.log.add_directx_update();
    ASSERT_TRUE(f.log.write(f.path, L"a", L"b"));
    EXPECT_EQ(lines_of(f.written()).back(), L"0000:07ff:0 -- DirectX Update");
}

TEST(uninstall_log_write, a_log_that_cannot_be_written_still_ends_the_backups) {
    write_fixture f;
    auto data = f.folder / L"data.cfg";
    // The file has to exist before add_file, since the backup is made from what is there.
    write_bytes(data, "user settings");
    f.log.add_file(data, 3, true);
    f.log.complete_last(true, L"");
    // The path is copied now because write() clears the field, and the test still needs it to see
    // that the backup has gone from the disk.
    auto backup = f.log.new_records()[0].backup;
    ASSERT_TRUE(exists(backup));
    // The parent folder does not exist, so the log cannot be created. Backups must end all the
    // same, or they would stay behind on the user's disk.
    EXPECT_FALSE(f.log.write(f.folder / L"no such folder/Uninstall.ulog", L"", L""));
    EXPECT_FALSE(exists(backup));
    EXPECT_TRUE(f.log.new_records()[0].backup.empty());
    EXPECT_EQ(read_bytes(data), "user settings");
}

TEST(uninstall_log_records, complete_last_completes_one_record_once) {
    write_fixture f;
    f.log.add_directx_update();
    EXPECT_TRUE(f.log.pending());
    f.log.complete_last(true, L"DirectX text");
    EXPECT_FALSE(f.log.pending());
    // Nothing is pending any more, so this call must change neither the done flag nor the text set
    // by the first one.
    f.log.complete_last(false, L"ignored");
    ASSERT_EQ(f.log.new_records().size(), 1u);
    EXPECT_TRUE(f.log.new_records()[0].done);
    EXPECT_EQ(f.log.new_records()[0].payload, L"DirectX text");
    // Folders are recorded as done and need no completion.
    f.log.create_folders(f.folder / L"a/b");
    EXPECT_FALSE(f.log.pending());
    ASSERT_EQ(f.log.new_records().size(), 3u);
    EXPECT_EQ(f.log.new_records()[1].payload, f.folder / L"a");
    EXPECT_TRUE(f.log.new_records()[2].done);
}

TEST(uninstall_log_records, create_folders_records_only_what_it_creates) {
    write_fixture f;
    EXPECT_TRUE(f.log.create_folders(f.folder.path()));  // exists already
    EXPECT_TRUE(f.log.new_records().empty());
    // Two levels are created and each gets its own record, the outer one first. The slash at the
    // end adds no third record and does not appear in the payload.
    EXPECT_TRUE(f.log.create_folders(f.folder / L"x/y/"));
    EXPECT_EQ(payloads(f.log.new_records()), (std::vector<std::wstring>{f.folder / L"x", f.folder / L"x/y"}));
    auto file = f.folder / L"file";
    write_bytes(file, "");
    EXPECT_FALSE(f.log.create_folders(file));            // not a folder
    EXPECT_FALSE(f.log.create_folders(file + L"/sub"));  // cannot be made
    // Still the two from x/y: a call that fails leaves no record behind.
    EXPECT_EQ(f.log.new_records().size(), 2u);
}

// The merge of the earlier installation's records into this one's.
TEST(uninstall_log_merge, a_file_installed_again_is_written_once_in_its_new_place) {
    write_fixture f;
    auto file = f.folder / L"Lumenix.exe";
    auto other = f.folder / L"sub/../other.dll";
    // `other` leads through this folder, so it must exist for the path to be opened on systems
    // that walk each part.
    std::filesystem::create_directory(f.folder / L"sub");
    write_bytes(file, "old");
    write_bytes(f.folder / L"other.dll", "old");
    f.read_old(log_header("Lumenix 8.1a", "D:\\Apps", "D:\\Menu") + std::vector<std::string>{
                   "0000:0100:1 -- " + ascii(file),
                   "0001:0101:1 -- " + ascii(other),  // the same file, spelled otherwise
                   "0002:0101:1 -- " + ascii(f.folder / L"gone.dll"),
               });
    f.log.add_file(f.folder / L"other.dll", 1, false);
    // The content changes between add_file and complete_last, in the order an installation would
    // do it. The match with the old record has to hold across that change.
    write_bytes(f.folder / L"other.dll", "new");
    f.log.complete_last(true, L"");
    f.log.add_file(file, 0, false);
    write_bytes(file, "new");
    f.log.complete_last(true, L"");
    ASSERT_TRUE(f.log.write(f.path, L"", L""));
    // The one survivor comes first, then the new records in the order of this installation. That
    // order is the reverse of the old log's, which shows that a match does not keep its old
    // position.
    EXPECT_EQ(payloads(f.log.new_records()),
              (std::vector<std::wstring>{f.folder / L"gone.dll", f.folder / L"other.dll", file}));
}

TEST(uninstall_log_merge, paths_that_cannot_be_opened_compare_ignoring_case) {
    write_fixture f;
    f.read_old(log_header("Lumenix 8.1a", "D:\\Apps", "D:\\Menu") + std::vector<std::string>{
                   "0000:00ff:1 -- " + ascii(f.folder / L"GONE"),
                   "0001:0101:1 -- " + ascii(f.folder / L"./Data.BIN"),
                   "0002:0101:1 -- " + ascii(f.folder / L"Other.bin"),
               });
    // A folder that exists now (under its old name too, where names ignore
    // case), and a file that exists under neither spelling.
    f.log.create_folders(f.folder / L"gone");
    f.log.add_file(f.folder / L"data.bin", 1, false);
    // A failed installation of the file still replaces its old record. "./Data.BIN" and "data.bin"
    // match once the dot is resolved and case ignored.
    f.log.complete_last(false, L"");
    ASSERT_TRUE(f.log.write(f.path, L"", L""));
    EXPECT_EQ(payloads(f.log.new_records()),
              (std::vector<std::wstring>{f.folder / L"Other.bin", f.folder / L"gone", f.folder / L"data.bin"}));
}

TEST(uninstall_log_merge, one_record_of_each_other_kind_survives) {
    write_fixture f;
    // For these kinds the payload plays no part in the match. "first" and "second" differ in text
    // and in detail, yet both are of type 03, so the later one alone stays.
    f.read_old(log_header("Lumenix 8.1a", "D:\\Apps", "D:\\Menu") + std::vector<std::string>{
                   "0000:02ff:1 -- D:\\Menu\\old.lnk",
                   "0001:04ff:1 -- D:\\Desktop\\old.lnk",
                   "0002:05ff:1 -- HKEY_LOCAL_MACHINE\\x",
                   "0003:07ff:1 -- DirectX Update",
                   "0004:07ff:0 -- DirectX Update",
                   "0005:0300:1 -- first",
                   "0006:0301:1 -- second",
                   "0007:06ff:1 -- HKEY_CLASSES_ROOT\\...",
               });
    f.log.add_shortcut(true, f.folder.path());
    f.log.complete_last(true, L"D:\\Desktop\\new.lnk");
    f.log.add_class_registration();
    f.log.complete_last(true, L"");
    ASSERT_TRUE(f.log.write(f.path, L"", L""));
    auto lines = lines_of(f.written());
    const std::vector<std::wstring> records(lines.begin() + 6, lines.end());
    // The survivors keep their old order, then come this installation's two. The uninstall key is
    // written with the product's own key path, whatever text the old line had.
    EXPECT_EQ(records, (std::vector<std::wstring>{
                           L"0000:02ff:1 -- D:\\Menu\\old.lnk",
                           L"0001:05ff:1 -- HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumenix 8",
                           L"0002:07ff:0 -- DirectX Update",  // the later of the two
                           L"0003:0301:1 -- second",
                           L"0004:04ff:1 -- D:\\Desktop\\new.lnk",
                           L"0005:06ff:1 -- HKEY_CLASSES_ROOT\\...",
                       }));
}

TEST(uninstall_log_merge, an_old_shortcut_is_moved_aside_and_the_backup_ends_with_the_write) {
    write_fixture f;
    auto old_link = f.folder / L"Lumenix 8.1a.lnk";
    write_bytes(old_link, "old link");
    f.read_old(log_header("Lumenix 8.1a", "D:\\Apps", "D:\\Menu") +
               std::vector<std::string>{"0000:02ff:1 -- " + ascii(old_link)});
    // The old link has another name than the new one, so it is found through the record in the old
    // log and not by its file name.
    f.log.add_shortcut(false, f.folder.path());
    auto backup = f.log.new_records().back().backup;
    EXPECT_FALSE(exists(old_link));
    EXPECT_EQ(read_bytes(backup), "old link");
    f.log.complete_last(true, f.folder / L"Lumenix 8.2c.lnk");
    ASSERT_TRUE(f.log.write(f.path, L"", L""));
    EXPECT_FALSE(exists(backup));
    // The old link's record matched the new one by kind and was replaced.
    EXPECT_EQ(f.log.new_records().size(), 1u);
}

// Found by the fuzz target of the reader: a path beyond ASCII, compared in
// the merge, ended the program where the file system's own conversion of
// wide paths knows only ASCII.
TEST(uninstall_log_merge, paths_beyond_ascii) {
    write_fixture f;
    auto old = f.folder / L"old.ulog";
    // The first name has é as the single byte E9, which is not valid UTF-8, and the second has it
    // as the pair C3 A9. Neither may cost a record.
    write_bytes(old, crlf_lines(log_header("Lumenix 8.1a", "D:\\Apps", "D:\\Menu") +
                                std::vector<std::string>{"0000:0103:0 -- D:\\Apps\\Data\\caf\xE9.cfg",
                                                         "0001:0103:0 -- D:\\Apps\\Data\\\xC3\xA9t\xC3\xA9.cfg"}));
    f.log.read(old);
    ASSERT_EQ(f.log.old_records().size(), 2u);
    const std::wstring folder = f.folder / L"Caf\u00E9 \u4E2D";
    ASSERT_TRUE(f.log.create_folders(folder));
    EXPECT_TRUE(exists(folder));
    f.log.add_file(folder + L"/\u00E9t\u00E9.cfg", 3, true);
    f.log.complete_last(true, L"");
    const std::wstring path = folder + L"/Uninstall.ulog";
    ASSERT_TRUE(f.log.write(path, folder, L"D:\\Menu"));
    auto merged = f.log.new_records();
    // The old paths lie in another folder and match nothing, so both stay in front and the new
    // folder follows at index 2.
    ASSERT_EQ(merged.size(), 4u);
    EXPECT_EQ(merged[2].payload, folder);

    uninstall_log again;
    again.read(path);
    ASSERT_EQ(again.old_records().size(), 4u);
    // The names beyond ASCII must come back from the file unchanged, those of the old log
    // included.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(again.old_records()[i].payload, merged[i].payload);
    EXPECT_EQ(again.install_folder(), folder);
}
