// The uninstaller's decisions: which records it undoes and in what order,
// when a shared data file goes, the final message, the lenient reading of a
// damaged log, the order that its copy is given on the command line, and
// whether the folder it runs from is the one it may act in.
#include "records/file_sums.h"
#include "support/log_files.h"
#include "support/scratch_folder.h"
#include "uninstaller/installation_folder.h"
#include "uninstaller/self_removal.h"
#include "uninstaller/uninstall_plan.h"
#include "uninstaller/uninstall_records.h"

#include <gtest/gtest.h>

using kiv::log_record;
using kiv::record_type;

namespace {

// Shortens the tables below: a record counts as completed and has no detail unless the test says
// otherwise, and its backup path stays empty.
log_record record(record_type type, std::wstring payload, bool done = true, std::uint8_t detail = kiv::no_detail) {
    return {type, std::move(payload), {}, done, detail};
}

}  // namespace

// What a failed comparison shows of a step.
void PrintTo(undo_step const& step, std::ostream* out) {
    *out << static_cast<int>(step.kind) << ' ' << ::testing::PrintToString(step.path);
}

namespace {

// The path of the running uninstaller in most plans below. Steps that concern it, or the folders
// above it, have to wait until the process has ended.
constexpr wchar_t own_program[] = L"D:\\Apps\\Veltrand Works\\Lumenix 8\\Uninstall.exe";

}  // namespace

// A log that names paths outside the uninstaller's folders (written by
// someone who could change it) gets nothing done there.
TEST(confine_to_roots, steps_outside_every_root_are_reported_and_left) {
    // The flag marks a root in which files may go only if they are shortcuts. The last root is
    // such a one.
    std::vector<uninstall_root> const roots = {
        {L"D:\\Apps\\Veltrand Works\\Lumenix 8", false},
        {L"C:\\ProgramData\\Veltrand Works", false},
        {L"C:\\Users\\Public\\Desktop", false},
        {L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs", true},
    };
    struct row {
        undo_kind kind;
        wchar_t const* path;
        wchar_t const* root;  // null: outside
    };
    // Comparing the start of the text would not be enough. The win.ini row begins with the first
    // root, but its three ".." parts climb past "Lumenix 8", "Veltrand Works" and "Apps" to
    // D:\Windows. The shortcut root accepts a .lnk file and a folder, but refuses x.exe.
    row const rows[] = {
        {undo_kind::remove_file, L"D:\\Apps\\Veltrand Works\\Lumenix 8\\Lang\\Lumenix.de.dll",
         L"D:\\Apps\\Veltrand Works\\Lumenix 8"},
        {undo_kind::remove_data_file, L"C:\\ProgramData\\Veltrand Works\\Lumenix 8\\settings.xml",
         L"C:\\ProgramData\\Veltrand Works"},
        {undo_kind::remove_folder, L"C:\\Users\\Public\\Desktop\\Lumenix 8 Examples", L"C:\\Users\\Public\\Desktop"},
        {undo_kind::remove_file, L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Lumenix 8\\Lumenix 8.lnk",
         L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
        {undo_kind::remove_folder, L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Lumenix 8",
         L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
        // Not a shortcut, in a folder for shortcuts only.
        {undo_kind::remove_file, L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\x.exe", nullptr},
        {undo_kind::remove_file, L"C:\\Windows\\System32\\drivers\\etc\\hosts", nullptr},
        {undo_kind::remove_file, L"D:\\Apps\\Veltrand Works\\Lumenix 8\\..\\..\\..\\Windows\\win.ini", nullptr},
        {undo_kind::remove_file, L"Lumenix.exe", nullptr},                  // relative
        {undo_kind::remove_file, L"D:Apps\\Veltrand Works\\Lumenix 8\\x", nullptr},  // relative to a drive
        {undo_kind::remove_folder, L"C:\\ProgramData", nullptr},           // above a root
        {undo_kind::remove_file, L"E:\\Apps\\Veltrand Works\\Lumenix 8\\Lumenix.exe", nullptr},
        // Never written by the installer, even where they lead inside a root.
        {undo_kind::remove_file, L"D:\\Apps\\Veltrand Works\\Lumenix 8\\Lang\\..\\Lumenix.exe", nullptr},
        {undo_kind::remove_file, L"D:\\Apps\\Veltrand Works\\Lumenix 8\\.\\Lumenix.exe", nullptr},
        {undo_kind::remove_folder, L"C:\\ProgramData\\Veltrand Works\\Lumenix 8\\..", nullptr},
        {undo_kind::remove_file, L"\\\\?\\D:\\Apps\\Veltrand Works\\Lumenix 8\\Lumenix.exe", nullptr},
        {undo_kind::remove_file, L"\\\\.\\D:\\Apps\\Veltrand Works\\Lumenix 8\\Lumenix.exe", nullptr},
        {undo_kind::remove_after_exit, L"D:\\Apps\\Veltrand Works\\Lumenix 8\\Lang\\..\\Uninstall.exe", nullptr},
    };
    std::vector<undo_step> steps;
    for (row const& r : rows) steps.push_back({r.kind, r.path});
    // A registry step has no path. It goes through the same call, to show that an empty path is
    // not taken for one outside the roots.
    steps.push_back({undo_kind::remove_uninstall_key, {}});
    confine_to_roots(steps, roots);
    // Runs over the rows and not the steps, which hold the registry step as one more at the end.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(rows[i].path)));
        if (rows[i].root) {
            EXPECT_EQ(steps[i].kind, rows[i].kind);
            // The accepted step keeps its kind and learns which root holds it.
            EXPECT_EQ(steps[i].root, rows[i].root);
        } else {
            // A refused step stays in the list with a changed kind, so the order and number of
            // steps are the same as before.
            EXPECT_EQ(steps[i].kind, undo_kind::outside_roots);
        }
        EXPECT_EQ(steps[i].path, rows[i].path) << "the path is reported as the log names it";
    }
    EXPECT_EQ(steps.back(), (undo_step{undo_kind::remove_uninstall_key, {}})) << "registry steps need no root";
}

TEST(confine_to_roots, the_deepest_root_that_holds_a_path_guards_it) {
    // Both roots hold the file, and the shallower one is listed first, so taking the first match
    // would give the wrong answer.
    std::vector<uninstall_root> const roots = {{L"C:\\Users\\admin", false}, {L"C:\\Users\\admin\\Desktop", false}};
    std::vector<undo_step> steps = {{undo_kind::remove_file, L"C:\\Users\\admin\\Desktop\\a.lmx"}};
    confine_to_roots(steps, roots);
    EXPECT_EQ(steps[0].root, L"C:\\Users\\admin\\Desktop");
}

TEST(plan_uninstall, undoes_an_installation_last_record_first_and_folders_deepest_first) {
    // The log of one installation in the order the changes were made. The sample and the desktop
    // link were never completed and get no step, and neither does the DirectX update, although
    // that one was completed.
    std::vector<log_record> const records = {
        record(record_type::created_folder, L"D:\\Apps\\Veltrand Works"),
        record(record_type::created_folder, L"D:\\Apps\\Veltrand Works\\Lumenix 8"),
        record(record_type::created_folder, L"D:\\Apps\\Veltrand Works\\Lumenix 8\\Lang"),
        record(record_type::installed_file, L"D:\\Apps\\Veltrand Works\\Lumenix 8\\Lang\\Lumenix.de.dll", true, 0),
        record(record_type::installed_file, L"D:\\Apps\\Veltrand Works\\Lumenix 8\\Lumenix.exe", true, 1),
        record(record_type::installed_file, own_program, true, 2),
        record(record_type::created_folder, L"C:\\Data\\Veltrand Works\\Lumenix 8"),
        record(record_type::installed_file, L"C:\\Data\\Veltrand Works\\Lumenix 8\\settings.xml", true, 3),
        record(record_type::installed_file, L"D:\\Samples\\never written.lmx", false, 4),
        record(record_type::program_link, L"C:\\Start Menu\\Lumenix 8\\Lumenix 8.2c.lnk"),
        record(record_type::desktop_link, L"", false),
        record(record_type::directx_update, L"DirectX Update"),
        record(record_type::uninstall_key, L"", false),
        record(record_type::class_registration, L""),
        record(record_type{3}, L"an older kind of change"),
    };
    // Steps other than folders come first, in reverse order of their records, then the folders by
    // depth: four levels for Lang, three for the two "Lumenix 8" folders, two for "Veltrand
    // Works". A folder that holds the running program becomes remove_folder_after_exit, since it
    // cannot be empty before then. A type the planner does not know still gives a step, so that it
    // can be reported.
    std::vector<undo_step> const expected = {
        {undo_kind::unknown_record, L"an older kind of change"},
        {undo_kind::remove_class_keys, L""},
        {undo_kind::remove_uninstall_key, L""},  // half written: removed all the same
        {undo_kind::remove_file, L"C:\\Start Menu\\Lumenix 8\\Lumenix 8.2c.lnk"},
        {undo_kind::remove_data_file, L"C:\\Data\\Veltrand Works\\Lumenix 8\\settings.xml"},
        {undo_kind::remove_after_exit, own_program},
        {undo_kind::remove_file, L"D:\\Apps\\Veltrand Works\\Lumenix 8\\Lumenix.exe"},
        {undo_kind::remove_file, L"D:\\Apps\\Veltrand Works\\Lumenix 8\\Lang\\Lumenix.de.dll"},
        {undo_kind::remove_folder, L"D:\\Apps\\Veltrand Works\\Lumenix 8\\Lang"},
        // Folders of one depth keep the reverse order of their records.
        {undo_kind::remove_folder, L"C:\\Data\\Veltrand Works\\Lumenix 8"},
        {undo_kind::remove_folder_after_exit, L"D:\\Apps\\Veltrand Works\\Lumenix 8"},
        {undo_kind::remove_folder_after_exit, L"D:\\Apps\\Veltrand Works"},
    };
    EXPECT_EQ(plan_uninstall(records, own_program), expected);
}

TEST(plan_uninstall, folders_go_after_the_files_of_a_later_installation) {
    // An update's log: the earlier installation's records first. Its folder
    // must wait for the files the update put into it.
    std::vector<log_record> const records = {
        record(record_type::created_folder, L"D:\\Lumenix"),
        record(record_type::installed_file, L"D:\\Lumenix\\old.dll", true, 0),
        record(record_type::created_folder, L"D:\\Lumenix\\Textures\\Stone"),
        record(record_type::installed_file, L"D:\\Lumenix\\new.dll", true, 0),
    };
    // Simply reversing the records would try Stone before old.dll. Putting all folders after the
    // files avoids that, and depth then places Stone, three levels down, before D:\Lumenix. Stone
    // does not hold the uninstaller, so it need not wait for the exit.
    std::vector<undo_step> const expected = {
        {undo_kind::remove_file, L"D:\\Lumenix\\new.dll"},
        {undo_kind::remove_file, L"D:\\Lumenix\\old.dll"},
        {undo_kind::remove_folder, L"D:\\Lumenix\\Textures\\Stone"},
        {undo_kind::remove_folder_after_exit, L"D:\\Lumenix"},
    };
    EXPECT_EQ(plan_uninstall(records, L"D:\\Lumenix\\Uninstall.exe"), expected);
}

// A log can name any path: outside the installation folder a file goes only
// with the checksum of what was written, still matching, whatever kind its
// record gives, and a shortcut record only for a shortcut.
TEST(plan_uninstall, outside_its_folder_only_files_with_a_matching_checksum_and_only_shortcuts_go) {
    std::wstring const documents = L"C:\\Users\\Public\\Documents";
    std::wstring const desktop = L"C:\\Users\\Public\\Desktop";
    struct row {
        log_record record;
        undo_kind kind;
    } const rows[] = {
        {record(record_type::installed_file, L"D:\\Apps\\Veltrand Works\\Lumenix 8\\Lumenix.exe", true, 1),
         undo_kind::remove_file},
        {record(record_type::installed_file, L"D:\\Apps\\Veltrand Works\\Lumenix 8\\Lang\\Lumenix.de.dll", true, 0),
         undo_kind::remove_file},
        {record(record_type::installed_file, documents + L"\\report.docx", true, 1), undo_kind::remove_data_file},
        {record(record_type::installed_file, desktop + L"\\notes.txt", true, 0), undo_kind::remove_data_file},
        {record(record_type::installed_file, L"D:\\Apps\\Veltrand Works\\Lumenix 8 Old\\a.dll", true, 0),
         undo_kind::remove_data_file},
        {record(record_type::installed_file, L"D:\\Apps\\Veltrand Works\\Lumenix 8\\..\\x.dll", true, 0),
         undo_kind::remove_data_file},
        {record(record_type::desktop_link, desktop + L"\\Lumenix 8.2c.lnk"), undo_kind::remove_file},
        {record(record_type::desktop_link, desktop + L"\\Lumenix 8.2c.LNK"), undo_kind::remove_file},
        {record(record_type::desktop_link, desktop + L"\\notes.txt"), undo_kind::not_a_shortcut},
        {record(record_type::desktop_link, desktop + L"\\Lumenix 8.2c.lnk.txt"), undo_kind::not_a_shortcut},
        {record(record_type::program_link, L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\x.exe"),
         undo_kind::not_a_shortcut},
    };
    for (row const& r : rows) {
        SCOPED_TRACE(::testing::PrintToString(r.record.payload));
        // Each record is planned alone, so the single step can be compared whole and no other
        // record can influence it.
        std::vector<undo_step> const steps = plan_uninstall(std::vector<log_record>{r.record}, own_program);
        ASSERT_EQ(steps.size(), 1u);
        // The path of the step is the payload unchanged, also where the letter case or a ".." made
        // a difference to the kind.
        EXPECT_EQ(steps[0], (undo_step{r.kind, r.record.payload}));
    }

    // A file outside goes only when the companion notes what was written
    // there and the file still has that checksum.
    kiv::file_sums sums;
    // Two kinds of note: a checksum for a file that was written, and a mark for one that was
    // already there. Just the first can allow a removal.
    sums.add_written(documents + L"\\report.docx", 0x1234);
    sums.add_found(desktop + L"\\notes.txt");
    // The last two inputs may each be absent. No companion file and no checksum of the present
    // content both mean that the file is kept.
    struct sum_row {
        std::optional<kiv::file_sums> sums;
        std::wstring path;
        std::optional<std::uint32_t> crc;
        bool removed;
    } const sum_rows[] = {
        {sums, documents + L"\\report.docx", 0x1234, true},
        {sums, documents + L"\\report.docx", 0x1235, false},      // changed since
        {sums, documents + L"\\report.docx", std::nullopt, false},  // unreadable
        {sums, desktop + L"\\notes.txt", 0x1234, false},          // found, never written
        {sums, documents + L"\\other.docx", 0x1234, false},       // no checksum written
        {std::nullopt, documents + L"\\report.docx", 0x1234, false},  // no companion
    };
    for (sum_row const& r : sum_rows)
        EXPECT_EQ(kiv::may_remove_user_file(r.sums, r.path, r.crc), r.removed) << ::testing::PrintToString(r.path);

    // Neither a root nor anything else makes a record that is no shortcut one.
    std::vector<undo_step> steps = {{undo_kind::not_a_shortcut, desktop + L"\\notes.txt"}};
    std::vector<uninstall_root> const roots = {{desktop, false}};
    // The path does lie in the given root, so confine_to_roots would have grounds to accept it.
    // The kind must neither turn into a removal nor be replaced by outside_roots.
    confine_to_roots(steps, roots);
    EXPECT_EQ(steps[0], (undo_step{undo_kind::not_a_shortcut, desktop + L"\\notes.txt"}));
}

// The folders that hold the uninstaller go after its end only as far up as
// the installation created each of them.
TEST(folder_levels_after_exit, counts_the_created_folders_from_its_own_up) {
    std::wstring const program = L"D:\\Apps\\Veltrand Works\\Lumenix 8\\Uninstall.exe";
    // Builds the one kind of step that is counted. The last row uses remove_folder instead and
    // gives 0, although its path is the uninstaller's own folder.
    auto const after_exit = [](wchar_t const* path) { return undo_step{undo_kind::remove_folder_after_exit, path}; };
    // Counting starts at the program's own folder and stops at the first level without a step.
    // With steps for "Lumenix 8" and "Apps" the level between them has none, so the result is 1
    // and not 2. The order of the steps and the letter case make no difference.
    struct row {
        std::vector<undo_step> steps;
        std::size_t levels;
    } const rows[] = {
        {{}, 0},
        {{after_exit(L"D:\\Apps\\Veltrand Works\\Lumenix 8")}, 1},
        {{after_exit(L"D:\\Apps\\Veltrand Works\\Lumenix 8"), after_exit(L"D:\\Apps\\Veltrand Works")}, 2},
        {{after_exit(L"d:\\apps\\veltrand works"), after_exit(L"D:\\Apps\\Veltrand Works\\LUMENIX 8")}, 2},
        // The installation folder existed before: nothing above it goes.
        {{after_exit(L"D:\\Apps\\Veltrand Works")}, 0},
        {{after_exit(L"D:\\Apps\\Veltrand Works\\Lumenix 8"), after_exit(L"D:\\Apps")}, 1},
        {{{undo_kind::remove_folder, L"D:\\Apps\\Veltrand Works\\Lumenix 8"}}, 0},
    };
    for (row const& r : rows) EXPECT_EQ(folder_levels_after_exit(r.steps, program), r.levels) << r.steps.size();
}

// The uninstaller acts only in the folder that the machine's registry names,
// and only while the administrators keep it.
TEST(judge_installation_folder, only_the_registered_folder_kept_by_the_administrators) {
    std::wstring const registered = L"C:\\Program Files (x86)\\Veltrand Works\\Lumenix 8";
    // One of several registered folders is enough, and empty entries are passed over. Case and a
    // backslash at the end do not matter, but the folder must be the same one: its subfolder Lang
    // and its parent are both refused.
    struct row {
        std::wstring own;
        std::vector<std::wstring> registered;
        bool kept;
        // The registration is judged before the keeping. An unregistered folder that is not kept
        // either gives not_registered, and not_kept is the answer for a registered one.
        folder_verdict verdict;
    } const rows[] = {
        {registered, {registered}, true, folder_verdict::accepted},
        {L"c:\\program files (x86)\\veltrand works\\lumenix 8\\", {L"", registered}, true, folder_verdict::accepted},
        {registered, {L"D:\\Elsewhere", registered}, true, folder_verdict::accepted},
        {registered, {registered}, false, folder_verdict::not_kept},
        {L"C:\\Users\\Public\\Documents\\x", {registered}, true, folder_verdict::not_registered},
        {L"C:\\Users\\Public\\Documents\\x", {registered}, false, folder_verdict::not_registered},
        {registered + L"\\Lang", {registered}, true, folder_verdict::not_registered},
        {L"C:\\Program Files (x86)\\Veltrand Works", {registered}, true, folder_verdict::not_registered},
        {registered, {}, true, folder_verdict::not_registered},
        {registered, {L"", L""}, true, folder_verdict::not_registered},
        {L"", {L""}, true, folder_verdict::not_registered},
        {L"Lumenix 8", {L"Lumenix 8"}, true, folder_verdict::not_registered},  // not absolute
    };
    for (row const& r : rows)
        EXPECT_EQ(judge_installation_folder(r.own, r.registered, r.kept), r.verdict) << ::testing::PrintToString(r.own);
}

TEST(plan_uninstall, the_running_uninstaller_is_recognised_in_another_letter_case) {
    // Both records have detail 2, so the detail cannot tell the uninstaller from the other file.
    // The whole path does, without regard to case, and "Uninstall.exe.bak" must not pass as a
    // longer form of it.
    std::vector<log_record> const records = {
        record(record_type::installed_file, L"d:\\apps\\VELTRAND WORKS\\lumenix 8\\uninstall.EXE", true, 2),
        record(record_type::installed_file, L"D:\\Apps\\Veltrand Works\\Lumenix 8\\Uninstall.exe.bak", true, 2),
    };
    auto const steps = plan_uninstall(records, own_program);
    ASSERT_EQ(steps.size(), 2u);
    // The steps are in reverse order, so the first belongs to the .bak record and the second to
    // the uninstaller.
    EXPECT_EQ(steps[0].kind, undo_kind::remove_file);
    EXPECT_EQ(steps[1].kind, undo_kind::remove_after_exit);
}

// After a run that could not remove everything, the log keeps what is
// left: the files not removed or removed only at the restart, the
// uninstaller, the folders still there and the Uninstall key.
TEST(remaining_records, keep_what_is_left_for_a_later_run) {
    std::wstring const main_program = L"D:\\Apps\\Veltrand Works\\Lumenix 8\\Lumenix.exe";
    std::wstring const link = L"C:\\Start Menu\\Lumenix 8\\Lumenix 8.2c.lnk";
    // main_program appears twice, completed and not completed. Its path is on the list of files
    // left, but just the completed record may be kept.
    std::vector<log_record> const records = {
        record(record_type::created_folder, L"D:\\Apps\\Veltrand Works"),
        record(record_type::created_folder, L"D:\\Apps\\Veltrand Works\\Lumenix 8"),
        record(record_type::created_folder, L"D:\\Apps\\Veltrand Works\\Lumenix 8\\Lang"),
        record(record_type::installed_file, L"D:\\Apps\\Veltrand Works\\Lumenix 8\\Lang\\Lumenix.de.dll", true, 0),
        record(record_type::installed_file, main_program, true, 1),
        record(record_type::installed_file, own_program, true, 2),
        record(record_type::installed_file, main_program, false, 1),  // never completed
        record(record_type::program_link, link),
        record(record_type::directx_update, L"DirectX Update"),
        record(record_type::uninstall_key, L"", true),
        record(record_type::class_registration, L""),
    };
    // The list names the files that are still there, and the function answers whether a folder
    // still exists. Lang is answered as gone, so its record is dropped, and its DLL is dropped
    // because the list does not name it. The uninstaller is not on the list either but is kept all
    // the same, as a later run needs it.
    auto const remaining = remaining_records(records, {main_program, link}, own_program, [](std::wstring const& path) {
        return !path.ends_with(L"\\Lang");  // removed
    });
    // The records left keep their order, so that a later run can plan from them in the same way.
    // The DirectX and class registration records do not return.
    ASSERT_EQ(remaining.size(), 6u);
    EXPECT_EQ(remaining[0].payload, L"D:\\Apps\\Veltrand Works");
    EXPECT_EQ(remaining[1].payload, L"D:\\Apps\\Veltrand Works\\Lumenix 8");
    EXPECT_EQ(remaining[2].payload, main_program);
    EXPECT_EQ(remaining[3].payload, own_program);
    EXPECT_EQ(remaining[4].payload, link);
    EXPECT_EQ(remaining[5].type, record_type::uninstall_key);
}

TEST(plan_uninstall, samples_are_files_of_their_users_too) {
    // Detail 4 outside the installation folder. The step is the one for data files, so the sample
    // is not simply deleted like a program file.
    std::vector<log_record> const records = {
        record(record_type::installed_file, L"C:\\Users\\Public\\Desktop\\Lumenix 8 Examples\\a.lmx", true, 4),
    };
    EXPECT_EQ(plan_uninstall(records, own_program),
              (std::vector<undo_step>{{undo_kind::remove_data_file,
                                       L"C:\\Users\\Public\\Desktop\\Lumenix 8 Examples\\a.lmx"}}));
}

// The first line says whether everything went: a failure or a file that
// waits for the restart makes it the incomplete text; what was kept on
// purpose does not.
TEST(report_text, lists_failures_with_their_reasons_then_what_was_kept) {
    // The texts are given by position: the line for success, the headings for failures and kept
    // files, the line for what was cut, the restart heading, the line for an incomplete run, and
    // the note on what goes at the uninstaller's end.
    report_texts const texts{L"'{0}' removed.", L"Not removed:", L"Kept:", L"...and {0} more.", L"At restart:",
                             L"'{0}' not completely removed.", L"At its end: {0}"};
    // In the rows the outcome lists failures with their reasons, then kept files, files for the
    // restart, a fourth list, and what goes at the uninstaller's end. The fourth is filled in one
    // row with the same path as the third, and the text names that path once.
    struct row {
        uninstall_outcome outcome;
        std::size_t limit;
        std::wstring text;
    } const rows[] = {
        {{}, 10, L"'Lumenix 8.2c' removed."},
        {{{{L"C:\\L\\a.dll", L"Access denied."}, {L"Line 9 of the log", L""}}, {}, {}, {}},
         10,
         L"'Lumenix 8.2c' not completely removed.\n\nNot removed:\nC:\\L\\a.dll (Access denied.)\nLine 9 of the log"},
        {{{}, {L"C:\\Data\\settings.xml"}, {}, {}}, 10, L"'Lumenix 8.2c' removed.\n\nKept:\nC:\\Data\\settings.xml"},
        {{{{L"a", L""}, {L"b", L""}, {L"c", L""}}, {L"k1", L"k2"}, {}, {}},
         2,
         L"'Lumenix 8.2c' not completely removed.\n\nNot removed:\na\nb\n...and 1 more.\n\nKept:\nk1\nk2"},
        {{{{L"a", L""}}, {L"k"}, {L"C:\\L\\in use.dll"}, {}},
         10,
         L"'Lumenix 8.2c' not completely removed.\n\nNot removed:\na\n\nAt restart:\nC:\\L\\in use.dll\n\nKept:\nk"},
        // Only a restart is missing.
        {{{}, {}, {L"C:\\L\\in use.dll"}, {L"C:\\L\\in use.dll"}},
         10,
         L"'Lumenix 8.2c' not completely removed.\n\nAt restart:\nC:\\L\\in use.dll"},
        // What waits for the uninstaller's end is said last, and is no failure.
        {{{}, {L"k"}, {}, {}, {L"C:\\L\\Uninstall.exe"}},
         10,
         L"'Lumenix 8.2c' removed.\n\nKept:\nk\n\nAt its end: C:\\L\\Uninstall.exe"},
    };
    for (auto const& r : rows) EXPECT_EQ(report_text(r.outcome, texts, L"Lumenix 8.2c", r.limit), r.text);
}

namespace {

// Writes a log into a scratch folder and reads it with the uninstaller's own reader. `folder` has
// to be declared before `path`, because members are initialised in that order and `path` is made
// from it.
struct records_fixture {
    scratch_folder folder;
    std::wstring path = folder / L"Uninstall.ulog";

    // Writes UTF-16 unless told otherwise. With `utf16` false the same lines go out as single
    // bytes, and the reader has to accept both forms without being told which one it gets.
    uninstall_records read(std::vector<std::string> const& lines, bool utf16 = true) {
        std::string const text = crlf_lines(lines);
        write_bytes(path, utf16 ? utf16_bytes(text) : text);
        return read_uninstall_records(path);
    }
    std::vector<std::string> header() const { return log_header("Lumenix 8.2c", "D:\\Apps", "D:\\Menu"); }
};

}  // namespace

TEST(read_uninstall_records, reads_past_damaged_lines_and_names_them) {
    records_fixture f;
    auto const log = f.read(f.header() + std::vector<std::string>{
                                             "0000:00ff:1 -- D:\\Apps\\Lumenix 8",
                                             "0001:01\x01\x02garbage",
                                             "",
                                             "0002:0101:1 -- D:\\Apps\\Lumenix 8\\Lumenix.exe",
                                             "0003:0901:1 -- type 9 is no type",
                                             "// a comment among the records",
                                             "0004:05ff:1 -- HKEY_LOCAL_MACHINE\\...",
                                         });
    // Damaged lines do not make the log unreadable. Three good records remain and must keep their
    // order, as the plan is built from it.
    ASSERT_TRUE(log.readable);
    ASSERT_EQ(log.records.size(), 3u);
    EXPECT_EQ(log.records[0].payload, L"D:\\Apps\\Lumenix 8");
    EXPECT_EQ(log.records[1].payload, L"D:\\Apps\\Lumenix 8\\Lumenix.exe");
    EXPECT_EQ(log.records[2].type, record_type::uninstall_key);
    // Lines counted from 1 in the file, the empty one included.
    EXPECT_EQ(log.unreadable_lines, (std::vector<unreadable_line>{{8, L"0001:01??garbage"},
                                                                  {11, L"0003:0901:1 -- type 9 is no type"}}));
}

TEST(read_uninstall_records, a_damaged_header_line_is_reported_and_the_records_are_read) {
    records_fixture f;
    auto lines = f.header() + std::vector<std::string>{"0000:00ff:1 -- D:\\Apps"};
    // Index 3 is the fourth line of the file, and the report below counts from 1.
    lines[3] = "// Install Path";  // its label cut
    auto const log = f.read(lines, false);
    // Just the first line decides whether the file is a log. A fault in a later header line is
    // listed with the unreadable ones, and the record after it still counts.
    ASSERT_TRUE(log.readable);
    EXPECT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.unreadable_lines, (std::vector<unreadable_line>{{4, L"// Install Path"}}));
}

TEST(read_uninstall_records, a_long_unreadable_line_is_cut) {
    records_fixture f;
    // The line has no " -- " after the flag, so it is no record. It is 312 characters long: 12 up
    // to the space and 300 times x.
    auto const log = f.read(f.header() + std::vector<std::string>{"0000:0101:1 " + std::string(300, 'x')});
    ASSERT_EQ(log.unreadable_lines.size(), 1u);
    // 260 characters are kept, the first 12 and 248 times x, and the dots come on top of that.
    EXPECT_EQ(log.unreadable_lines[0].text, L"0000:0101:1 " + std::wstring(248, L'x') + L"...");
}

TEST(read_uninstall_records, a_file_that_is_no_log_of_this_format_gives_nothing) {
    records_fixture f;
    struct row {
        std::vector<std::string> lines;
        char const* why;
    } const rows[] = {
        {{"// Uninstall Log File v2", "0000:00ff:1 -- D:\\Apps"}, "another version"},
        {{"0000:00ff:1 -- D:\\Apps", "// Uninstall Log File v1"}, "a record before the first line"},
        {{}, "an empty file"},
    };
    for (auto const& r : rows) {
        auto const log = f.read(r.lines);
        EXPECT_FALSE(log.readable) << r.why;
        // Unlike a damaged log, such a file yields no records at all, even where a line of it
        // looks like a good one.
        EXPECT_TRUE(log.records.empty()) << r.why;
    }
    // A file that does not exist gives the same answer as one that is no log, and not an
    // exception.
    EXPECT_FALSE(read_uninstall_records(f.folder / L"missing.ulog").readable);
}

TEST(cleanup_order, survives_the_command_line) {
    struct row {
        std::wstring text;
        std::wstring quoted;
    } const rows[] = {
        {L"C:\\Program Files\\Lumenix 8\\Uninstall.exe", L"\"C:\\Program Files\\Lumenix 8\\Uninstall.exe\""},
        {L"C:\\Folder\\", L"\"C:\\Folder\\\\\""},  // a trailing backslash must not escape the quote
        {L"a\\\"b", L"\"a\\\\\\\"b\""},
        {L"", L"\"\""},
    };
    for (auto const& r : rows) EXPECT_EQ(quoted_argument(r.text), r.quoted);

    // In the order of the arguments: the handle 1234, the language 2, a flag written as 1, the
    // number of folders to remove, and then the folder handles. Three handles are held here for
    // two removals, so the two numbers need not agree.
    cleanup_order const order{1234, 2, true, 2, {88, 92, 96}};
    EXPECT_EQ(cleanup_arguments(order), L"/cleanup 1234 2 1 2 88 92 96");
    EXPECT_EQ(parse_cleanup_arguments({L"/cleanup", L"1234", L"2", L"1", L"2", L"88", L"92", L"96"}), order);
    // Even with no folder to remove, one folder handle is passed, since an order without any is
    // refused below.
    cleanup_order const alone{1234, 0, false, 0, {88}};
    EXPECT_EQ(cleanup_arguments(alone), L"/cleanup 1234 0 0 0 88");
    EXPECT_EQ(parse_cleanup_arguments({L"/cleanup", L"1234", L"0", L"0", L"0", L"88"}), alone);
}

TEST(cleanup_order, anything_else_is_no_order) {
    // A row usually breaks one field of an otherwise valid order such as "/cleanup 1234 2 0 1 88".
    // Numbers must be whole and unsigned, the flag must be 0 or 1, and the command word must match
    // in case. The last row has twenty nines, more than 64 bits can hold, and must be refused
    // instead of wrapping to some other handle.
    std::vector<std::vector<std::wstring>> const rows = {
        {},
        {L"/cleanup", L"1234", L"2", L"0", L"0"},                  // no folder
        {L"/cleanup", L"12x4", L"2", L"0", L"1", L"88"},
        {L"/cleanup", L"-1", L"2", L"0", L"1", L"88"},
        {L"/cleanup", L"0", L"2", L"0", L"1", L"88"},              // no handle
        {L"/cleanup", L"1234", L"2", L"0", L"1", L"0"},
        {L"/cleanup", L"1234", L"2", L"yes", L"1", L"88"},
        {L"/cleanup", L"1234", L"2", L"2", L"1", L"88"},
        {L"/cleanup", L"1234", L"2", L"0", L"2", L"88"},           // more to remove than held
        {L"/cleanup", L"1234", L"99999", L"0", L"1", L"88"},       // no language
        {L"/cleanup", L"1234", L"2", L"0", L"1", L"D:\\Lumenix"},  // a path is no handle
        {L"/Cleanup", L"1234", L"2", L"0", L"1", L"88"},
        {L"/cleanup", L"99999999999999999999", L"2", L"0", L"1", L"88"},
    };
    // A refused order gives an empty result as a whole, so no caller can act on the fields that
    // were read before the bad one.
    for (auto const& arguments : rows) EXPECT_FALSE(parse_cleanup_arguments(arguments)) << arguments.size();
}

TEST(cleanup_folders, the_uninstallers_folder_and_those_above_never_a_root) {
    // The folders come innermost first, which is the order in which they can become empty.
    EXPECT_EQ(cleanup_folders(L"D:\\A\\B\\Uninstall.exe", 2), (std::vector<std::wstring>{L"D:\\A\\B", L"D:\\A"}));
    // Five levels are asked for, but above D:\A there is just the drive, so the list ends after
    // two.
    EXPECT_EQ(cleanup_folders(L"D:\\A\\B\\Uninstall.exe", 5), (std::vector<std::wstring>{L"D:\\A\\B", L"D:\\A"}));
    EXPECT_TRUE(cleanup_folders(L"D:\\A\\B\\Uninstall.exe", 0).empty());
    // The program lies directly in the root of the drive, so even one level gives nothing.
    EXPECT_TRUE(cleanup_folders(L"D:\\Uninstall.exe", 1).empty());
}

TEST(names_this_uninstaller, the_command_as_it_stands_or_its_quoted_part) {
    // Without quotes the whole command is taken as the path, spaces included. With quotes the part
    // between them counts, and "/S" after them is ignored. Slashes of either kind are equal, but
    // the drive and all folders must agree, so the same names on E: do not match.
    struct row {
        std::wstring command;
        bool names;
    } const rows[] = {
        {own_program, true},
        {L"\"" + std::wstring(own_program) + L"\" /S", true},
        {L"D:/Apps/Veltrand Works/Lumenix 8/Uninstall.exe", true},
        {L"E:\\Other\\Veltrand Works\\Lumenix 8\\Uninstall.exe", false},
        {L"\"" + std::wstring(own_program), false},  // the quote never closed
        {L"", false},
    };
    for (auto const& r : rows)
        EXPECT_EQ(names_this_uninstaller(r.command, own_program), r.names) << testing::PrintToString(r.command);
}
