// The DirectX runtime update against the stand-in of the setup engine
// (tools/stand_ins/dsetup.c), copied into a working folder of each test
// with the answers the test chooses: the version threshold, a library without
// the setup calls, the engine's results, the progress callback, the 64-bit
// D3DX9_43.dll guard and the skip after an earlier update. The engine that
// the setup program's own payload carries is run by tests/win/directx_payload.
#include "install/directx_setup.h"
#include "install/directx_step.h"
#include "records/log_format.h"
#include "support/directx_fixture.h"
#include "support/log_files.h"
#include "support/pe_image.h"
#include "support/work_parent_places.h"
#include "winsys/known_folders.h"

#include <filesystem>
#include <string>
#include <vector>

TEST_F(directx_update, an_engine_below_directx_9_0c_is_left_out_without_a_trace) {
    char const* const answers[] = {"version=40008\n", "revision=902\n", "get_version=0\n"};
    for (char const* answer : answers) {
        SCOPED_TRACE(answer);
        place_engine(answer);
        EXPECT_FALSE(directx_setup(work()).usable());
        DeleteFileW((work() + L"\\" DSETUP_STAND_IN_CALLS).c_str());
        run_directx_step(page_, get_session());
        EXPECT_TRUE(page_.statuses.empty());
        EXPECT_EQ(page_.log, L"");
        EXPECT_TRUE(new_records().empty());
        EXPECT_EQ(calls(), "GetVersion\n");
    }
}

TEST_F(directx_update, a_working_folder_without_the_engine_is_left_out) {
    EXPECT_FALSE(directx_setup(work()).usable());
    EXPECT_FALSE(directx_setup(L"").usable());
    run_directx_step(page_, get_session());
    EXPECT_TRUE(page_.statuses.empty());
    EXPECT_EQ(page_.log, L"");
    EXPECT_TRUE(new_records().empty());
}

TEST_F(directx_update, an_engine_without_the_setup_calls_shows_its_line_and_fails) {
    place_engine("", true);
    run_directx_step(page_, get_session());
    EXPECT_EQ(page_.statuses, std::vector<std::wstring>{load_text(text_updating_directx)});
    EXPECT_EQ(page_.log, shown_step(text_log_failed));
    auto const records = new_records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, kiv::record_type::directx_update);
    EXPECT_FALSE(records[0].done);
    EXPECT_EQ(calls(), "GetVersion\n") << "nothing else is called";
}

TEST_F(directx_update, success_and_restart_are_ok_error_codes_fail) {
    struct case_t {
        int result;
        bool ok;
    } const cases[] = {{0, true}, {1, true}, {-1, false}, {-9, false}, {2, false}};
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.result);
        place_engine("result=" + std::to_string(c.result) + "\nprogress=0\n");
        DeleteFileW((work() + L"\\" DSETUP_STAND_IN_CALLS).c_str());
        page_.log.clear();
        std::size_t const before = new_records().size();
        run_directx_step(page_, get_session());
        EXPECT_EQ(page_.log, shown_step(c.ok ? text_log_ok : text_log_failed));
        auto const records = new_records();
        ASSERT_EQ(records.size(), before + 1);
        EXPECT_EQ(records.back().type, kiv::record_type::directx_update);
        EXPECT_EQ(records.back().done, c.ok);
        // The engine got its callback, the working folder as its source, the
        // page as owner and the DirectX flags.
        EXPECT_EQ(calls(), "GetVersion\nSetCallback 1\n" + setup_call("10018 -"));
    }
}

// The engine loads its companion by its bare name: found in its own folder
// while it runs, and that folder leaves the search afterwards.
TEST_F(directx_update, the_engine_finds_its_companion_only_while_it_runs) {
    place_engine("progress=0\n");
    run_directx_step(page_, get_session());
    EXPECT_EQ(calls(), "GetVersion\nSetCallback 1\n" + setup_call("10018 -"));
    HMODULE const after = LoadLibraryW(DSETUP_STAND_IN_COMPANION);
    EXPECT_EQ(after, nullptr) << "the working folder is still searched";
    if (after) FreeLibrary(after);
}

// The working folder lies below a parent that only administrators may
// change: the system's temporary folder (the test prefix has one, as
// current Windows does), or, on a machine without it, the program's own
// folder in the Windows folder, made by the run. The engine runs from there.
TEST_F(directx_update, the_engine_runs_from_a_working_folder_in_the_systems_temporary_folder) {
    EXPECT_EQ(std::filesystem::path(work()).parent_path(), std::filesystem::path(system_temp_folder()));
    place_engine("progress=0\n");
    run_directx_step(page_, get_session());
    EXPECT_EQ(calls(), "GetVersion\nSetCallback 1\n" + setup_call("10018 -"));
}

class directx_update_without_system_temp : public directx_update {
protected:
    system_temp_set_aside const system_temp_;  // before the working folder is made
};

TEST_F(directx_update_without_system_temp, the_engine_runs_from_a_working_folder_in_the_programs_own_parent) {
    ASSERT_TRUE(system_temp_.set_aside());
    EXPECT_EQ(std::filesystem::path(work()).parent_path(), std::filesystem::path(own_work_parent()));
    place_engine("progress=0\n");
    run_directx_step(page_, get_session());
    EXPECT_EQ(calls(), "GetVersion\nSetCallback 1\n" + setup_call("10018 -"));
}

// A companion planted where the setup program was started (a downloads
// folder, its current folder) is never taken for the engine's.
TEST_F(directx_update, a_companion_planted_in_the_current_folder_is_not_taken) {
    std::wstring const downloads = folder_ / L"downloads";
    CreateDirectoryW(downloads.c_str(), nullptr);
    std::wstring const planted = downloads + L"\\" DSETUP_STAND_IN_COMPANION;
    ASSERT_TRUE(CopyFileW(fixture_path(L"planted\\dsetup32.dll").c_str(), planted.c_str(), FALSE));
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    SetCurrentDirectoryW(downloads.c_str());
    place_engine("progress=0\n");
    run_directx_step(page_, get_session());
    SetCurrentDirectoryW(previous);
    EXPECT_EQ(calls(), "GetVersion\nSetCallback 1\n" + setup_call("10018 -")) << "the engine's own companion";
    EXPECT_EQ(GetFileAttributesW((planted + L".loaded").c_str()), INVALID_FILE_ATTRIBUTES) << "the planted one was loaded";
}

TEST_F(directx_update, progress_messages_pump_the_pages_messages_and_every_answer_is_1) {
    place_engine("progress=5\n");
    PostMessageW(page_.window(), WM_NULL, 0, 0);
    run_directx_step(page_, get_session());
    EXPECT_EQ(page_.pumps, 5);
    EXPECT_EQ(calls(), "GetVersion\nSetCallback 1\n" + setup_call("10018 1,1,1,1,1"));
    MSG left;
    EXPECT_FALSE(PeekMessageW(&left, page_.window(), 0, 0, PM_NOREMOVE)) << "the posted message was pumped";
    // Other reasons only answer; outside a step nothing is pumped.
    EXPECT_EQ(directx_callback(3, 0, nullptr, nullptr, nullptr), 1u);
    EXPECT_EQ(directx_callback(18, 0, nullptr, nullptr, nullptr), 1u);
    EXPECT_EQ(page_.pumps, 5);
}

TEST_F(directx_update, a_64_bit_d3dx9_in_the_32_bit_system_folder_is_deleted_before_the_engine_runs) {
    std::wstring const system_x86 = known_folder(FOLDERID_SystemX86);
    ASSERT_FALSE(system_x86.empty());
    std::wstring const library = system_x86 + L"\\D3DX9_43.dll";
    struct case_t {
        char const* what;
        std::string bytes;
        bool deleted;
    } const cases[] = {
        {"64-bit image", image_bytes(0x80, pe64_magic, 4096), true},
        {"32-bit image", image_bytes(0x80, pe32_magic, 4096), false},
        {"10-byte file", std::string("MZ\0\0\0\0\0\0\0\0", 10), false},
        {"truncated 64-bit header", image_bytes(0x80, pe64_magic, image_header_end - 1), false},
    };
    place_engine("progress=0\n");
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(library, c.bytes);
        directx_setup setup(work());
        ASSERT_TRUE(setup.usable());
        EXPECT_TRUE(setup.run(page_.window()));
        EXPECT_EQ(GetFileAttributesW(library.c_str()) == INVALID_FILE_ATTRIBUTES, c.deleted);
    }
    // An engine without the setup calls never gets that far.
    place_engine("", true);
    write_file(library, image_bytes(0x80, pe64_magic, 4096));
    EXPECT_FALSE(directx_setup(work()).run(page_.window()));
    EXPECT_NE(GetFileAttributesW(library.c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteFileW(library.c_str());
}

TEST_F(directx_update, an_earlier_completed_update_is_skipped_unless_the_same_version_is_reinstalled) {
    // An earlier installation's log with a completed DirectX update.
    kiv::log_record const earlier{kiv::record_type::directx_update, L"", L"", true};
    std::wstring text;
    for (auto const& line : kiv::log_format::header_lines(L"Lumenix 8.1", L"", L"C:\\Lumenix", L"C:\\Menu"))
        text += line + L"\r\n";
    text += kiv::log_format::record_line(0, earlier) + L"\r\n";
    std::wstring const earlier_log = folder_ / L"Uninstall.ulog";
    write_file(earlier_log, utf16le_bytes(text));
    session().uninstall_log.read(earlier_log);
    ASSERT_EQ(session().uninstall_log.old_records().size(), 1u);

    place_engine("progress=0\n");
    session().installed_state = older_installed;
    run_directx_step(page_, get_session());
    EXPECT_TRUE(page_.statuses.empty());
    EXPECT_EQ(page_.log, L"");
    EXPECT_TRUE(new_records().empty());
    EXPECT_EQ(calls(), "GetVersion\n") << "loaded, then left out";

    session().installed_state = same_installed;
    run_directx_step(page_, get_session());
    EXPECT_EQ(page_.log, shown_step(text_log_ok));
    ASSERT_EQ(new_records().size(), 1u);
    EXPECT_TRUE(new_records()[0].done);
    session().uninstall_log.read(L"");
}
