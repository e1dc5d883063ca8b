// Runs stopped at any instant, as a kill or a power cut stops them, and the
// next start that finishes them. The test builds of the setup program and
// of the uninstaller end themselves at a named step (LUMENIX_STOP_AT); the
// machine after the next start is compared with the machine before, file by
// file and value by value.
#include "../wizard_install/installed_product.h"

#include "product/run_command.h"
#include "product/text_ids.h"
#include "text/path_text.h"
#include "support/run_program.h"
#include "support/work_parent_places.h"

namespace {

constexpr DWORD stopped_code = 99;

std::wstring stopping_setup() { return built_program_path(L"LumenixSetup_stops.exe"); }

// Runs `program` with `arguments`, stopping at `step` (none: runs through).
DWORD run_stopping(std::wstring const& program, std::wstring const& arguments, std::wstring const& step = {}) {
    SetEnvironmentVariableW(L"LUMENIX_STOP_AT", step.empty() ? nullptr : step.c_str());
    kiv::kernel_handle const process = start_program(L"\"" + program + L"\" " + arguments);
    SetEnvironmentVariableW(L"LUMENIX_STOP_AT", nullptr);
    return process ? wait_for_exit(process, 300000) : timed_out;
}

// The next start: the setup program up to the end of its start-up checks,
// where it has finished interrupted runs; what it reported.
std::wstring next_start(std::wstring const& name) {
    std::wstring const log = log_path(name);
    EXPECT_EQ(run_stopping(stopping_setup(), L"/quiet /LOG=\"" + log + L"\"", L"recovered"), stopped_code);
    return log_text(log);
}

// The product's registration run cannot be undone: once it has run, its
// class keys and the stand-in's record of it stay.
bool left_by_registration(std::wstring const& difference) {
    return difference.find(L"Lumenix.Document.8") != std::wstring::npos ||
           difference.find(L"Lumenix stand-in") != std::wstring::npos;
}

void expect_machine(machine_snapshot const& expected, bool registered, char const* what) {
    for (auto const& difference : product_snapshot().differences_from(expected))
        if (!registered || !left_by_registration(difference)) ADD_FAILURE() << what << ": " << kiv::wide_to_utf8(difference);
}

bool no_run_in_progress() {
    kiv::registry_key const key = kiv::open_key(kiv::registry_root::local_machine, L"Software\\Veltrand Works\\Setup runs");
    return !key;
}

// The steps of the installation, in their order, where a stop leaves the
// most to undo.
struct stop_case {
    wchar_t const* step;
    wchar_t const* what;
    bool registered = false;  // the registration run has run
};
stop_case const steps[] = {
    {L"started", L"the first step, before any change"},
    {L"folder", L"after the installation folder"},
    {L"file_end#1", L"after the first file"},
    {L"file_begin#6", L"set aside, before a middle file's bytes"},
    {L"file_end#8", L"after a middle file"},
    {L"directx", L"in the DirectX step"},
    {L"uninstall_key", L"after the Uninstall key"},
    {L"product_path", L"after the product path"},
    {L"registration", L"in the registration run"},
    {L"log_written", L"between the log and the end of the run", true},
};

void stop_each_step_and_compare(machine_snapshot const& expected, wchar_t const* scenario) {
    std::wstring const undone = text(text_interrupted_run_undone, english);
    for (auto const& c : steps) {
        SCOPED_TRACE(kiv::wide_to_utf8(std::wstring(scenario) + L", stopped " + c.what));
        ASSERT_EQ(run_stopping(stopping_setup(), L"/quiet", c.step), stopped_code) << "the step was reached";
        EXPECT_FALSE(no_run_in_progress()) << "the stopped run is marked";
        std::wstring const reported = next_start(std::wstring(scenario) + L" " + c.step);
        EXPECT_NE(reported.find(undone), std::wstring::npos) << kiv::wide_to_utf8(reported);
        expect_machine(expected, c.registered, "after the next start");
        EXPECT_TRUE(no_run_in_progress());
    }
}

// The working folder that the mark of the one run in progress names.
std::wstring marked_folder() {
    kiv::registry_key const key =
        kiv::open_key(kiv::registry_root::local_machine, L"Software\\Veltrand Works\\Setup runs");
    if (!key) return {};
    wchar_t name[256];
    DWORD length = 256;
    if (RegEnumValueW(key.get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return {};
    std::wstring text;
    kiv::read_string(key, name, text);
    // "kept <folder>" once a start has undone the run and kept its folder.
    if (text.starts_with(L"kept ")) return text.substr(5);
    std::size_t const second = text.find(L' ', text.find(L' ') + 1);
    return second == std::wstring::npos ? std::wstring() : text.substr(second + 1);
}

// The lines of a report, without their ends and without empty ones.
std::vector<std::wstring> report_lines(std::wstring const& text) {
    std::vector<std::wstring> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(L'\n', at);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(at, end - at);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (!line.empty()) lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

// Makes an installed file hold other bytes, keeping its attributes, as the
// files of an earlier version would.
void write_as_earlier_version(std::wstring const& path, std::string_view bytes) {
    DWORD const attributes = GetFileAttributesW(path.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << kiv::wide_to_utf8(path);
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    write_bytes(path, bytes);
    SetFileAttributesW(path.c_str(), attributes);
}

}  // namespace

// A first installation stopped at each step: the next start leaves the
// machine as it was before, and then an installation succeeds. Over that
// installation, given the bytes of an earlier version, an update stopped at
// each step: the next start gives back the earlier installation, its
// program files, log, key and values byte for byte.
TEST(interrupted_installation, a_run_stopped_at_any_step_is_undone_by_the_next_start) {
    forget_installation();
    machine_snapshot const before = product_snapshot();
    stop_each_step_and_compare(before, L"first installation");

    EXPECT_EQ(run_stopping(setup_program_path(), L"/quiet"), static_cast<DWORD>(exit_success));
    write_as_earlier_version(default_folder() + L"\\Lumenix.exe", "the main program of version 8.1a");
    write_as_earlier_version(default_folder() + L"\\Lang\\Lumenix.de.dll", "the German texts of version 8.1a");
    machine_snapshot const earlier = product_snapshot();
    stop_each_step_and_compare(earlier, L"update");

    // Stopped once the run was complete: finished, not undone.
    ASSERT_EQ(run_stopping(stopping_setup(), L"/quiet", L"done"), stopped_code);
    std::wstring const reported = next_start(L"update done");
    EXPECT_EQ(reported.find(text(text_interrupted_run_undone, english)), std::wstring::npos)
        << kiv::wide_to_utf8(reported);
    EXPECT_TRUE(no_run_in_progress());
    EXPECT_NE(read_bytes(default_folder() + L"\\Lumenix.exe"), "the main program of version 8.1a");
    for (auto const& difference : product_snapshot().differences_from(earlier))
        EXPECT_EQ(difference.find(L"\\veltrand_{"), std::wstring::npos)
            << "the working folder is gone: " << kiv::wide_to_utf8(difference);

    // Removed, for the scenarios after this one.
    std::wstring const uninstaller = default_folder() + L"\\Uninstall.exe";
    EXPECT_EQ(run_stopping(uninstaller, L"/quiet"), static_cast<DWORD>(exit_success));
    compare_after_removal(uninstaller, before);
}

// A run killed while its files come from the verification's temporary
// file: the file goes with the process, before any next start.
TEST(interrupted_installation, the_verifications_temporary_file_goes_with_a_killed_run) {
    forget_installation();
    machine_snapshot const before = product_snapshot();
    std::wstring const log = log_path(L"killed with the kept bytes");
    ASSERT_EQ(run_stopping(stopping_setup(), L"/quiet /LOG=\"" + log + L"\"", L"file_end#2"), stopped_code);
    std::wstring const traced = trace_text(log);
    std::wstring const said = L"decompressed bytes kept in \"";
    std::size_t const start = traced.find(said);
    ASSERT_NE(start, std::wstring::npos) << kiv::wide_to_utf8(traced);
    std::wstring const kept = traced.substr(start + said.size(), traced.find(L'"', start + said.size()) - start - said.size());
    ASSERT_TRUE(kept.starts_with(system_temp_folder())) << kiv::wide_to_utf8(kept);
    EXPECT_EQ(GetFileAttributesW(kept.c_str()), INVALID_FILE_ATTRIBUTES);

    EXPECT_NE(next_start(L"killed with the kept bytes").find(text(text_interrupted_run_undone, english)),
              std::wstring::npos);
    expect_machine(before, false, "after the next start");
}

// A stopped run whose journal was damaged before its last entry: the next
// start says so and leaves the run, its folder and its mark as they are;
// with the journal whole again, the start after it undoes the run.
TEST(interrupted_installation, a_damaged_journal_is_reported_and_left) {
    forget_installation();
    machine_snapshot const before = product_snapshot();
    ASSERT_EQ(run_stopping(stopping_setup(), L"/quiet", L"file_end#3"), stopped_code);
    std::wstring const folder = marked_folder();
    ASSERT_FALSE(folder.empty());
    std::wstring const journal = folder + L"\\journal";
    std::string const whole = read_bytes(journal);
    ASSERT_GT(whole.size(), 40u);
    std::string damaged = whole;
    damaged[20] = static_cast<char>(damaged[20] ^ 0x40);  // in the first entry
    write_bytes(journal, damaged);
    machine_snapshot const stopped = product_snapshot();

    std::wstring const reported = next_start(L"damaged journal");
    EXPECT_NE(reported.find(format_text(text(text_interrupted_run_unreadable, english), folder)), std::wstring::npos)
        << kiv::wide_to_utf8(reported);
    EXPECT_EQ(reported.find(text(text_interrupted_run_undone, english)), std::wstring::npos);
    expect_machine(stopped, false, "a damaged journal changes nothing");
    EXPECT_EQ(marked_folder(), folder);

    write_bytes(journal, whole);
    EXPECT_NE(next_start(L"journal mended").find(text(text_interrupted_run_undone, english)), std::wstring::npos);
    expect_machine(before, false, "undone once the journal is whole");
}

// A stopped run whose journal ends in a torn entry (cut in the middle of
// its last append): the next start undoes what the journal names, reports
// the journal as one it cannot read and keeps the folder and the mark, since
// a journal that lost its tail reads the same. No later start undoes it
// again: an installation made after it keeps its files. Once the folder is
// gone, the mark goes too.
TEST(interrupted_installation, a_torn_journal_is_undone_once_and_its_folder_kept) {
    forget_installation();
    machine_snapshot const before = product_snapshot();
    ASSERT_EQ(run_stopping(stopping_setup(), L"/quiet", L"file_end#3"), stopped_code);
    std::wstring const folder = marked_folder();
    ASSERT_FALSE(folder.empty());
    std::wstring const journal = folder + L"\\journal";
    std::string const whole = read_bytes(journal);
    ASSERT_GT(whole.size(), 40u);
    write_bytes(journal, whole.substr(0, whole.size() - 3));
    machine_snapshot const stopped = product_snapshot();
    std::wstring const unreadable = format_text(text(text_interrupted_run_unreadable, english), folder);

    std::wstring const reported = next_start(L"torn journal");
    EXPECT_NE(reported.find(unreadable), std::wstring::npos) << kiv::wide_to_utf8(reported);
    EXPECT_EQ(reported.find(text(text_interrupted_run_undone, english)), std::wstring::npos);
    EXPECT_EQ(marked_folder(), folder) << "the mark stays";
    EXPECT_EQ(read_bytes(journal), whole.substr(0, whole.size() - 3)) << "the folder stays, with its journal";
    machine_snapshot const undone = product_snapshot();
    EXPECT_FALSE(undone.differences_from(stopped).empty()) << "what the journal names is undone";
    EXPECT_FALSE(undone.differences_from(before).empty()) << "the change of the torn entry stays";

    EXPECT_EQ(run_stopping(setup_program_path(), L"/quiet"), static_cast<DWORD>(exit_success));
    machine_snapshot const installed = product_snapshot();
    // Reported as it is, and nothing of it tried again (the installation's
    // read-only programs would only refuse to go).
    std::wstring const again = next_start(L"torn journal, after an installation");
    EXPECT_EQ(report_lines(again), std::vector<std::wstring>{unreadable}) << kiv::wide_to_utf8(again);
    for (auto const& difference : product_snapshot().differences_from(installed))
        ADD_FAILURE() << "undone again: " << kiv::wide_to_utf8(difference);

    std::error_code ec;
    std::filesystem::remove_all(kiv::native_path(folder), ec);
    EXPECT_EQ(next_start(L"torn journal, folder removed").find(unreadable), std::wstring::npos);
    EXPECT_TRUE(no_run_in_progress());
    // Removed, for the scenarios after this one. The folders that the torn
    // entry's file kept from being removed were found in place by the
    // installation, which leaves them to whoever made them.
    std::wstring const uninstaller = default_folder() + L"\\Uninstall.exe";
    EXPECT_EQ(run_stopping(uninstaller, L"/quiet"), static_cast<DWORD>(exit_success));
    EXPECT_TRUE(setup_wizard::wait_until([&] { return !exists(uninstaller); }, 90000));
    for (std::wstring const& left :
         {default_folder() + L"\\Lang", default_folder(), std::wstring(parent_of(default_folder()))})
        RemoveDirectoryW(left.c_str());
    compare_after_removal(uninstaller, before);
}

// An update stopped after its first file, then the installed uninstaller:
// it undoes the update first, then removes the product. (A stop after the
// update replaced the uninstaller itself leaves that file to the running
// uninstaller, which cannot put its original back: see SECURITY.md.)
TEST(interrupted_installation, the_uninstaller_undoes_a_stopped_update_before_removing) {
    forget_installation();
    machine_snapshot const before = product_snapshot();
    ASSERT_EQ(run_stopping(setup_program_path(), L"/quiet"), static_cast<DWORD>(exit_success));
    write_as_earlier_version(default_folder() + L"\\Lumenix.exe", "the main program of version 8.1a");
    ASSERT_EQ(run_stopping(stopping_setup(), L"/quiet", L"file_end#1"), stopped_code);

    std::wstring const uninstaller = default_folder() + L"\\Uninstall.exe";
    std::wstring const log = log_path(L"uninstaller after a stopped update");
    EXPECT_EQ(run_stopping(uninstaller, L"/quiet /LOG=\"" + log + L"\""), static_cast<DWORD>(exit_success));
    std::wstring const reported = log_text(log);
    EXPECT_EQ(reported.rfind(text(text_interrupted_run_undone, english), 0), 0u) << kiv::wide_to_utf8(reported);
    EXPECT_TRUE(no_run_in_progress());
    compare_after_removal(uninstaller, before);
}

// An uninstallation stopped after a few of its steps: the next run of the
// uninstaller finishes it, and a data file that the user changed is kept by
// both.
TEST(interrupted_uninstallation, the_next_run_finishes_it) {
    forget_installation();
    machine_snapshot const before = product_snapshot();
    ASSERT_EQ(run_stopping(setup_program_path(), L"/quiet"), static_cast<DWORD>(exit_success));
    std::wstring const changed = known_folder(FOLDERID_ProgramData) + L"\\Veltrand Works\\Lumenix 8\\settings.xml";
    write_bytes(changed, "<settings changed=\"by the user\"/>");
    // The installed uninstaller in its test build, which stops.
    std::wstring const uninstaller = default_folder() + L"\\Uninstall.exe";
    SetFileAttributesW(uninstaller.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(CopyFileW(built_program_path(L"Uninstall_stops.exe").c_str(), uninstaller.c_str(), FALSE));

    ASSERT_EQ(run_stopping(uninstaller, L"/quiet", L"uninstall_step#3"), stopped_code);
    EXPECT_TRUE(exists(uninstaller));
    EXPECT_EQ(run_stopping(uninstaller, L"/quiet"), static_cast<DWORD>(exit_success));
    EXPECT_EQ(read_bytes(changed), "<settings changed=\"by the user\"/>");
    DeleteFileW(changed.c_str());
    for (auto folder : {L"\\Veltrand Works\\Lumenix 8", L"\\Veltrand Works"})
        RemoveDirectoryW((known_folder(FOLDERID_ProgramData) + folder).c_str());
    compare_after_removal(uninstaller, before);
}
