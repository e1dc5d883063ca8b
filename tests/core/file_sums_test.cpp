// The companion of the uninstall log: its text, the merge with an earlier
// installation's, what the uninstaller may remove by it, and how the log and
// the companion are written over earlier ones.
#include "records/file_sums.h"
#include "records/replaced_file.h"
#include "undo/uninstall_log.h"
#include "support/log_files.h"
#include "support/records_fixture.h"

#include "guarded_files/link_guard.h"

#include <gtest/gtest.h>

#include <stdexcept>

using kiv::file_sum;
using kiv::file_sums;

TEST(file_sums, the_text_reads_back_and_anything_else_is_no_companion) {
    file_sums sums;
    sums.add_written(L"D:\\Apps\\Lumenix 8\\Lumenix.exe", 0x0123abcd);
    sums.add_found(L"C:\\ProgramData\\Veltrand Works\\palettes \u00e9t\u00e9.xml");
    sums.add_written(L"D:\\Apps\\Lumenix 8\\Lumenix.exe", 0xfedcba98);  // written again: replaces
    std::string const text = sums.text();
    EXPECT_EQ(text, "Lumenix file sums 1\r\n"
                    "found C:\\ProgramData\\Veltrand Works\\palettes \xc3\xa9t\xc3\xa9.xml\r\n"
                    "written fedcba98 D:\\Apps\\Lumenix 8\\Lumenix.exe\r\n");
    auto const back = file_sums::parse(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->entries(), sums.entries());

    for (std::string_view bad : {"", "Lumenix file sums 2\r\n", "Lumenix file sums 1\r\nwritten 123 D:\\a\r\n",
                                 "Lumenix file sums 1\r\nwritten 0123abcdD:\\a\r\n", "Lumenix file sums 1\r\nfound \r\n",
                                 "Lumenix file sums 1\r\nfound D:\\cut short", "Lumenix file sums 1\r\nother D:\\a\r\n"})
        EXPECT_FALSE(file_sums::parse(bad)) << bad;
}

// An update or a reinstallation: what it noted itself replaces the earlier
// note of the same path; the rest of the earlier notes stay.
TEST(file_sums, an_earlier_installations_notes_are_kept_where_this_one_noted_nothing) {
    file_sums earlier;
    earlier.add_found(L"C:\\Data\\palettes.xml");
    earlier.add_written(L"D:\\Apps\\Lumenix.exe", 1);
    earlier.add_written(L"D:\\Samples\\a.lmx", 2);
    file_sums now;
    now.add_written(L"D:\\Apps\\Lumenix.exe", 3);
    now.merge_earlier(earlier);
    EXPECT_EQ(now.entries(), (std::vector<file_sum>{{L"C:\\Data\\palettes.xml", std::nullopt},
                                                     {L"D:\\Samples\\a.lmx", 2u},
                                                     {L"D:\\Apps\\Lumenix.exe", 3u}}));
}

TEST(may_remove_user_file, only_a_file_this_product_wrote_and_nobody_changed) {
    file_sums sums;
    sums.add_written(L"D:\\Samples\\a.lmx", 0x1234);
    sums.add_found(L"C:\\Data\\palettes.xml");
    struct row {
        std::optional<file_sums> sums;
        std::wstring path;
        std::optional<std::uint32_t> crc;
        bool removed;
        char const* why;
    } const rows[] = {
        {sums, L"D:\\Samples\\a.lmx", 0x1234, true, "written and unchanged"},
        {sums, L"D:\\Samples\\a.lmx", 0x1235, false, "changed"},
        {sums, L"D:\\Samples\\a.lmx", std::nullopt, false, "cannot be read"},
        {sums, L"C:\\Data\\palettes.xml", 0x1234, false, "found in place, not the product's"},
        {sums, L"D:\\Samples\\b.lmx", 0x1234, false, "not noted"},
        {std::nullopt, L"D:\\Samples\\a.lmx", 0x1234, false, "no companion: an older installer's log"},
    };
    for (auto const& r : rows) EXPECT_EQ(kiv::may_remove_user_file(r.sums, r.path, r.crc), r.removed) << r.why;
}

// A write that fails, before or at the replacement, leaves the earlier file
// as it was, and no fresh file beside it; a read-only earlier file is
// replaced, and the new one is read-only.
TEST(replace_file_with, a_failed_write_leaves_the_earlier_file) {
    records_fixture f;
    std::wstring const path = f.folder / L"Uninstall.ulog";
    write_bytes(path, "the earlier log");
    auto const entries = [&f] {
        return std::distance(std::filesystem::directory_iterator(kiv::native_path(f.folder.path())), {});
    };
    EXPECT_FALSE(kiv::replace_file_with(f.folder.path(), path, kiv::attribute_read_only,
                                        []() -> std::string { throw std::runtime_error("out of memory"); }));
    EXPECT_EQ(read_bytes(path), "the earlier log");
    EXPECT_EQ(entries(), 1);
    // A folder that someone else filled stands in the way of the replacement.
    std::wstring const blocked = f.folder / L"blocked";
    std::filesystem::create_directories(kiv::native_path(blocked + L"/inner"));
    EXPECT_FALSE(kiv::replace_file_with(f.folder.path(), blocked, 0, [] { return std::string("the new log"); }));
    EXPECT_EQ(entries(), 2) << "no fresh file left beside it";

    ASSERT_TRUE(kiv::set_read_only_below(f.folder.path(), path, true));
    EXPECT_TRUE(kiv::replace_file_with(f.folder.path(), path, kiv::attribute_read_only,
                                       [] { return std::string("the new log"); }));
    EXPECT_EQ(read_bytes(path), "the new log");
    EXPECT_EQ(entries(), 2);
    EXPECT_EQ(std::filesystem::status(kiv::native_path(path)).permissions() & std::filesystem::perms::owner_write,
              std::filesystem::perms::none);
}

// The installation writes the companion beside the log, merged with the
// earlier one read beside the earlier log; a rollback forgets this run's notes.
TEST(file_sums, the_installation_writes_them_beside_the_log_merged_with_the_earlier) {
    records_fixture f;
    std::wstring const log_path = f.folder / L"Uninstall.ulog";
    std::wstring const sample = f.folder / L"a.lmx";
    std::wstring const data = f.folder / L"palettes.xml";
    f.log.read(L"");
    f.log.add_file(sample, 4, false);
    f.log.complete_last(true, L"");
    f.log.note_written(sample, 7);
    f.log.add_file(data, 3, true);
    f.log.complete_last(true, L"");
    f.log.note_found(data);
    ASSERT_TRUE(f.log.write(log_path, f.folder.path(), f.folder.path()));
    auto const first = file_sums::read(kiv::file_sums_path(log_path));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->entries().size(), 2u);

    kiv::uninstall_log update;
    update.read(log_path);
    update.note_written(sample, 8);  // a later run noted, then rolled back
    update.rollback();
    EXPECT_TRUE(update.sums().empty());
    ASSERT_TRUE(update.write(log_path, f.folder.path(), f.folder.path()));
    auto const second = file_sums::read(kiv::file_sums_path(log_path));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->entries(), first->entries()) << "the earlier notes carried over";
}
