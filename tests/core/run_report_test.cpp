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

namespace fs = std::filesystem;

namespace {

// Every link counts as made by another user (the tests run as root).
std::optional<bool> nobody_trusted(std::wstring const&) { return false; }

class run_report_file : public ::testing::Test {
protected:
    fs::path folder() const { return kiv::native_path(folder_.path()); }
    static std::wstring wide(fs::path const& p) { return kiv::wide_path(p); }

private:
    kiv::scoped_seam<kiv::owner_prober> const owner_seam_{kiv::replace_owner_prober, &nobody_trusted};
    scratch_folder folder_;
};

}  // namespace

TEST_F(run_report_file, text_and_lines_in_utf8_as_they_come) {
    fs::path const log = folder() / L"setup log.txt";
    kiv::run_report report(wide(log));
    report.text(L"Kopiere Datei: C:\\Bücher\\a.txt\r\n");
    report.line(L"Die Installation ist abgeschlossen.");
    // Already on disk while the run goes on.
    EXPECT_EQ(kiv::utf8_to_wide(read_bytes(wide(log))),
              L"Kopiere Datei: C:\\Bücher\\a.txt\r\nDie Installation ist abgeschlossen.\r\n");
    kiv::run_report nowhere(std::nullopt);
    nowhere.line(L"goes nowhere");
}

TEST_F(run_report_file, a_link_at_the_file_or_on_its_way_is_refused_and_its_target_kept) {
    fs::path const victim = folder() / L"system" / L"service.cfg";
    fs::create_directories(victim.parent_path());
    std::ofstream(victim) << "keep";
    fs::create_directories(folder() / L"public");
    std::error_code ec;
    fs::create_symlink(victim, folder() / L"public" / L"setup.log", ec);
    if (ec) GTEST_SKIP() << "this system makes no symbolic links: " << ec.message();
    fs::create_directory_symlink(victim.parent_path(), folder() / L"public" / L"logs");
    for (fs::path const& log : {folder() / L"public" / L"setup.log", folder() / L"public" / L"logs" / L"new.log"}) {
        EXPECT_THROW(kiv::run_report report(wide(log)), fs::filesystem_error) << log;
    }
    EXPECT_EQ(read_bytes(wide(victim)), "keep");
    EXPECT_FALSE(fs::exists(victim.parent_path() / L"new.log"));
}
