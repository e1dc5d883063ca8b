// The report file of a run without a person at the screen: UTF-8 as the run
// goes, and never written through a link that someone else put on its way.
#include "product/run_report.h"
#include "support/scratch_folder.h"
#include "guarded_files/link_guard.h"
#include "winsys/utf8_text.h"
#include "winsys/scoped_seam.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every link counts as made by another user (the tests run as root).
std::optional<bool> nobody_trusted(std::wstring const&) { return false; }

// gtest builds a new fixture object for each test, so a test starts with its own scratch folder
// and its own override of the owner prober, and nothing of either is left for the next one.
class run_report_file : public ::testing::Test {
protected:
    fs::path folder() const { return kiv::native_path(folder_.path()); }
    static std::wstring wide(fs::path const& p) { return kiv::wide_path(p); }

private:
    // Declared before the folder on purpose: members are built in this order and destroyed in
    // reverse, so the override is in place before the folder is made and goes away after it.
    kiv::scoped_seam<kiv::owner_prober> const owner_seam_{kiv::replace_owner_prober, &nobody_trusted};
    scratch_folder folder_;
};

}  // namespace

TEST_F(run_report_file, text_and_lines_in_utf8_as_they_come) {
    fs::path const log = folder() / L"setup log.txt";
    // The report is still open when the file is read back below, so the comparison holds only if
    // the text has left the report's own memory by then.
    kiv::run_report report(wide(log));
    // text writes its argument as it stands, line end included, while line adds the \r\n itself.
    // The expected string shows both.
    report.text(L"Kopiere Datei: C:\\Bücher\\a.txt\r\n");
    report.line(L"Die Installation ist abgeschlossen.");
    // Already on disk while the run goes on.
    EXPECT_EQ(kiv::utf8_to_wide(read_bytes(wide(log))),
              L"Kopiere Datei: C:\\Bücher\\a.txt\r\nDie Installation ist abgeschlossen.\r\n");
    // Without a path there is no file to write. The test asks no more than that construction and a
    // line pass without an exception.
    kiv::run_report nowhere(std::nullopt);
    nowhere.line(L"goes nowhere");
}

TEST_F(run_report_file, a_link_at_the_file_or_on_its_way_is_refused_and_its_target_kept) {
    fs::path const victim = folder() / L"system" / L"service.cfg";
    fs::create_directories(victim.parent_path());
    // The temporary stream closes at the end of this statement, so "keep" is on disk before a
    // report tries the path.
    std::ofstream(victim) << "keep";
    fs::create_directories(folder() / L"public");
    std::error_code ec;
    // The error_code form lets a system that refuses links skip the test. The directory link below
    // may throw, since links are known to work by then.
    fs::create_symlink(victim, folder() / L"public" / L"setup.log", ec);
    if (ec) GTEST_SKIP() << "this system makes no symbolic links: " << ec.message();
    fs::create_directory_symlink(victim.parent_path(), folder() / L"public" / L"logs");
    // The first path is itself a link to service.cfg. The second has a plain last name, but logs
    // is a link, so new.log would land in the system folder.
    for (fs::path const& log : {folder() / L"public" / L"setup.log", folder() / L"public" / L"logs" / L"new.log"}) {
        EXPECT_THROW(kiv::run_report report(wide(log)), fs::filesystem_error) << log;
    }
    // The exception alone would not prove enough: a file opened first and checked later could
    // already be emptied, or new.log already created. Hence the look at both targets.
    EXPECT_EQ(read_bytes(wide(victim)), "keep");
    EXPECT_FALSE(fs::exists(victim.parent_path() / L"new.log"));
}

// The troubleshooting lines go into the same file between the log box's
// lines, each one on disk as soon as it is traced, until the report closes.
TEST_F(run_report_file, trace_lines_go_between_the_log_box_lines_as_they_come) {
    fs::path const log = folder() / L"trace.log";
    // Reads the file afresh at each call, so the counts below are of what is on disk. For
    // "a\r\nb\r\n" the position goes 0, 3, 6 and stops at the size, with no empty element after
    // the last line end.
    auto const lines = [&] {
        std::wstring const text = kiv::utf8_to_wide(read_bytes(wide(log)));
        std::vector<std::wstring> found;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t const end = text.find(L"\r\n", at);
            found.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        return found;
    };
    {
        kiv::run_report report(wide(log));
        report.text(L"Copying File \"Lumenix.exe\"...");
        kiv::trace_info(L"payload entry Lumenix.exe");
        ASSERT_EQ(lines().size(), 1u) << "the log box's unfinished line waits for its end";
        report.line(L" OK");
        ASSERT_EQ(lines().size(), 2u);
        // Two lines are there before the loop, the first trace line and the finished log line, so
        // after step i the file has 3 + i.
        for (int i = 0; i < 50; ++i) {
            kiv::trace_info(L"step " + std::to_wstring(i));
            ASSERT_EQ(lines().size(), 3u + i) << "line " << i << " is on disk at once";
        }
        kiv::trace_failure(L"Creating the shortcut",
                           fs::filesystem_error("cannot create file", folder() / L"a.lnk",
                                                std::make_error_code(std::errc::no_space_on_device)));
        // Order in the file: 0 is the payload trace line, 1 the log box's line, which was held
        // back until its end came, 2 to 51 are steps 0 to 49, and the failure is last.
        std::vector<std::wstring> const written = lines();
        EXPECT_TRUE(kiv::is_trace_line(written[0]));
        // The stamp, such as 2026-12-18T09:39:27.045Z, has 24 characters, so the rest starts with
        // the space before the level.
        EXPECT_EQ(written[0].substr(24), L" INFO payload entry Lumenix.exe");
        EXPECT_EQ(written[1], L"Copying File \"Lumenix.exe\"... OK") << "the log box's line as the box shows it";
        EXPECT_EQ(written[3].substr(24), L" INFO step 1");
        std::wstring const failure = written.back();
        EXPECT_TRUE(kiv::is_trace_line(failure));
        EXPECT_NE(failure.find(L" FAIL Creating the shortcut failed: cannot create file \"" + wide(folder() / L"a.lnk") +
                               L"\": error " + std::to_wstring(ENOSPC)),
                  std::wstring::npos)
            << kiv::wide_to_utf8(failure);
    }
    // Counted after the block has destroyed the report, so a later trace line that still reached
    // the file would change the number.
    std::size_t const closed = lines().size();
    kiv::trace_info(L"after the report closed");
    EXPECT_EQ(lines().size(), closed);
}
