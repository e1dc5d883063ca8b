// The payload on Windows: the program's own resource, extraction into the
// prefix's real folders, read-only and shared files, and the shell folders as
// a 32-bit program sees them on 64-bit Windows.
#include "bzip2/compress_error.h"
#include "payload/payload.h"
#include "payload/shell_folder.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"
#include "guarded_files/binary_file.h"
#include "guarded_files/held_program.h"
#include "winsys/known_folders.h"
#include "guarded_files/link_guard.h"
#include "winsys/module_path.h"
#include "winsys/utf8_text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// Reads from the stream's current position to its end, without rewinding first. An empty stream
// gives an empty string.
std::string stream_bytes(std::istream& in) {
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A handle closed at the end of the scope.
struct handle_holder {
    // CreateFileW reports failure with INVALID_HANDLE_VALUE and not with null, so a failed open
    // can be kept here, compared by the test and skipped by the destructor. A copy would close the
    // same handle twice, so holders are initialised in place.
    HANDLE handle;
    ~handle_holder() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};

// The command line is taken by value because CreateProcessW may write into the buffer it is given.
// The result is the program's exit code, or a marked error code when it could not be started.
DWORD run_process(std::wstring command_line) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The top bit keeps a failed start apart from the tool's own exit codes: a missing program
    // gives ERROR_FILE_NOT_FOUND, 2, which becomes 0x80000002 and cannot pass for the exit code 2
    // that a test expects.
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return GetLastError() | 0x80000000u;
    // After a minute the wait gives up. The exit code then reads STILL_ACTIVE, 259, which matches
    // none of the codes expected below, so a hanging tool fails its test.
    WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// The folder comes back without a trailing backslash, so a caller adds its own before a file name.
std::wstring bin_folder() {
    std::wstring const self = kiv::module_file_name(nullptr);
    return self.substr(0, self.find_last_of(L'\\'));
}

}  // namespace

TEST(payload_resource, the_program_carries_the_fixture_payload) {
    memory_istream payload = open_payload_resource();
    std::string const expected = read_bytes(fixture_path(L"payload\\fixture.bz2"));
    // Without this, a fixture that could not be read might compare equal to an empty resource.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(payload.size(), expected.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole binary archives.
    EXPECT_TRUE(stream_bytes(payload) == expected);
}

TEST(payload_resource, a_module_without_it_falls_back_to_the_program) {
    // Loaded as a data file, the other program is mapped for its resources only and none of its
    // code runs. It serves as a valid module that has no payload of its own.
    HMODULE const other =
        LoadLibraryExW(fixture_path(L"version_no_version.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(other, nullptr);
    memory_istream payload = open_payload_resource(other);
    EXPECT_EQ(payload.size(), read_bytes(fixture_path(L"payload\\fixture.bz2")).size());
    FreeLibrary(other);
}

TEST(payload_extraction_win, verifies_and_extracts_into_the_real_folders) {
    std::wstring const install = known_folder(FOLDERID_ProgramFiles) + L"\\Veltrand Works\\Lumenix 8";
    scratch_folder work;
    memory_istream payload = open_payload_resource();
    std::vector<std::wstring> written;
    // Called by extract_payload for each notification. The first alternative asks for
    // verification, finished files are collected in the order they end, and a failed file is
    // reported as a test failure while the extraction goes on.
    auto const callback = [&](notification n) {
        if (n.index() == 0) {
            // As the installation does: verify first, then read again from the start.
            if (!verify_payload(payload)) throw std::system_error(compress_errc::verification_failed);
            // Verifying has consumed the stream, and seekg does nothing while the fail bit is set.
            // The state is therefore cleared before the position goes back, or extraction would
            // start from a spent stream.
            payload.clear();
            payload.seekg(0);
        } else if (auto const* end = std::get_if<notification::file_end>(&n)) {
            written.push_back(end->entry->destination);
        } else if (auto const* failed = std::get_if<notification::failed>(&n)) {
            ADD_FAILURE() << failed->error << " " << std::string(failed->path.begin(), failed->path.end());
        }
        return notification::result::proceed;
    };
    // The second run meets the files that the first one wrote, so both creating and replacing are
    // covered.
    for (int run = 0; run < 2; ++run) {
        written.clear();
        if (run == 1) {
            // A program left read-only by an earlier installation is overwritten.
            std::wstring const program = install + L"\\Lumenix.exe";
            ASSERT_TRUE(SetFileAttributesW(program.c_str(), FILE_ATTRIBUTE_READONLY));
            // Read back to make sure the attribute took hold; otherwise the second run would pass
            // without ever meeting a read-only file.
            ASSERT_NE(GetFileAttributesW(program.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
        }
        payload.clear();
        payload.seekg(0);
        ASSERT_TRUE(extract_payload(payload, install, L"Lumenix Examples", work.path(), callback)) << run;
        // The list is emptied at the start of each run, so ten is the count of one run and matches
        // the ten paths expected below.
        ASSERT_EQ(written.size(), 10u);
    }

    std::wstring const common = shell_folder(csidl::common_appdata, 0, false);
    std::wstring const user = shell_folder(csidl::appdata, 0, false);
    std::wstring const desktop = shell_folder(csidl::common_desktop_directory, 0, false);
    // Listed in the order in which the files end, since comparing the vectors checks the order as
    // well as the paths. What remains in the written list after the loop comes from the second
    // run.
    std::vector<std::wstring> const expected = {
        install + L"\\Lang\\Lumenix.de.dll",
        install + L"\\Lang\\Lumenix.fr.dll",
        install + L"\\Lumenix.exe",
        install + L"\\Uninstall.exe",
        common + L"\\Veltrand Works\\Lumenix 8\\settings.xml",
        common + L"\\Veltrand Works\\Lumenix 8\\empty.cfg",
        user + L"\\Veltrand Works\\Lumenix 8\\user.xml",
        desktop + L"\\Lumenix Examples\\W\u00FCrfel \u2013 Beispiel.lmx",
        common + L"\\Veltrand Works\\Textures\\Lumenix\\noise.bin",
        work.path() + L"\\DSETUP.dll",
    };
    EXPECT_EQ(written, expected);
    // The literal paths pin down what the folder functions return. Without them, a wrong folder
    // used for both the extraction and the expectation would go unnoticed.
    EXPECT_EQ(install, L"C:\\Program Files (x86)\\Veltrand Works\\Lumenix 8");
    EXPECT_EQ(common, L"C:\\ProgramData");
    EXPECT_EQ(desktop, L"C:\\users\\Public\\Desktop");
    EXPECT_EQ(read_bytes(install + L"\\Lumenix.exe"), read_bytes(fixture_path(L"payload\\files\\Lumenix.exe")));
    // Index 8 is noise.bin, the ninth path in the list above.
    EXPECT_EQ(read_bytes(expected[8]), read_bytes(fixture_path(L"payload\\files\\Textures\\noise.bin")));
    // The attribute set before the second run must be gone, not merely bypassed.
    EXPECT_EQ(GetFileAttributesW((install + L"\\Lumenix.exe").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST(payload_files_win, a_file_being_written_may_be_read_but_not_written_by_others) {
    scratch_folder folder;
    std::wstring const path = folder / L"busy.bin";
    kiv::folder_chain const held(folder.path(), folder.path());
    kiv::file_writer writer(held, path);
    writer.write("abc", 3);
    // The reader has to share writing, because the writer already has the file open for it. With
    // FILE_SHARE_READ alone this open would fail whatever the writer allows.
    handle_holder reader{CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, 0, nullptr)};
    EXPECT_NE(reader.handle, INVALID_HANDLE_VALUE);
    // This open shares reading and writing, so its refusal comes from the writer's own share mode
    // and not from what is asked here.
    handle_holder second_writer{CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, OPEN_EXISTING, 0, nullptr)};
    EXPECT_EQ(second_writer.handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    writer.close();
}

// Below held folders the file is made relative to its folder's handle: new,
// or an existing one emptied, but never a second name of a file elsewhere;
// and in the folder held, even when another took its name meanwhile
// (Windows refuses to rename a folder held without delete sharing; Wine
// renames it, which shows where the file goes).
TEST(payload_files_win, a_file_below_held_folders_is_made_in_the_held_folder) {
    scratch_folder folder;
    std::wstring const inner = folder / L"Veltrand Works";
    ASSERT_TRUE(CreateDirectoryW(inner.c_str(), nullptr));
    std::wstring const earlier = inner + L"\\earlier.bin";
    std::wstring const second_name = inner + L"\\second name.bin";
    std::wstring const outside = folder / L"outside.bin";
    // These 26 characters are longer than the new content on purpose: had the file been
    // overwritten without being emptied, the tail of the old text would follow "new".
    write_bytes(earlier, "an earlier, longer content");
    write_bytes(outside, "someone else's");
    ASSERT_TRUE(CreateHardLinkW(second_name.c_str(), outside.c_str(), nullptr));
    kiv::folder_chain const held(folder.path(), inner);

    {
        kiv::file_writer writer(held, earlier);
        writer.write("new", 3);
        writer.close();
        EXPECT_EQ(read_bytes(earlier), "new");
    }
    // The refusal has to come before the file is emptied. Both names lead to the same data, so the
    // next check would otherwise find outside.bin changed.
    EXPECT_THROW(kiv::file_writer(held, second_name), std::filesystem::filesystem_error);
    EXPECT_EQ(read_bytes(outside), "someone else's");

    std::wstring const moved = folder / L"moved";
    if (!MoveFileW(inner.c_str(), moved.c_str())) GTEST_SKIP() << "the held folder cannot be renamed here";
    ASSERT_TRUE(CreateDirectoryW(inner.c_str(), nullptr));  // another folder takes the name
    {
        // The path given still spells the old name, which now belongs to the new, empty folder.
        // Only the held handle leads to the renamed one, and the two checks below tell the cases
        // apart.
        kiv::file_writer writer(held, inner + L"\\fresh.bin");
        writer.write("ours", 4);
        writer.close();
    }
    EXPECT_EQ(read_bytes(moved + L"\\fresh.bin"), "ours") << "in the folder that was checked and held";
    EXPECT_EQ(GetFileAttributesW((inner + L"\\fresh.bin").c_str()), INVALID_FILE_ATTRIBUTES);
}

// The program that the registration run starts is opened relative to its
// held folder and held so that nobody can write, rename or delete it while
// it starts; it is started by its final path, and refused when it has a
// second name (a hard link to a file elsewhere) or is missing.
TEST(payload_files_win, a_program_to_start_is_held_in_its_held_folder) {
    scratch_folder folder;
    std::wstring const program = folder / L"Lumenix.exe";
    std::wstring const elsewhere = folder / L"elsewhere.exe";
    write_bytes(program, "program");
    kiv::folder_chain const held(folder.path(), folder.path());
    {
        kiv::held_program const started(held, program);
        // Containment is asked in both directions because it holds both ways only when the two
        // paths name the same place.
        EXPECT_TRUE(kiv::is_inside(started.path(), program) && kiv::is_inside(program, started.path()))
            << kiv::wide_to_utf8(started.path());
        // All three kinds of sharing are offered, so only the hold on the program can make this
        // open fail.
        handle_holder writer{CreateFileW(program.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE |
                                         FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr)};
        EXPECT_EQ(writer.handle, INVALID_HANDLE_VALUE) << "written while it is held";
        EXPECT_FALSE(MoveFileW(program.c_str(), elsewhere.c_str())) << "renamed while it is held";
    }
    EXPECT_THROW(kiv::held_program(held, folder / L"missing.exe"), std::filesystem::filesystem_error);
    // The link is made after the hold has ended, and its name is free because the rename above was
    // refused. The program keeps its own path and is still refused, since it now has two names.
    ASSERT_TRUE(CreateHardLinkW(elsewhere.c_str(), program.c_str(), nullptr));
    EXPECT_THROW(kiv::held_program(held, program), std::filesystem::filesystem_error);
}

TEST(payload_files_win, the_crc_read_back_waits_for_a_file_held_by_another) {
    scratch_folder folder;
    std::wstring const path = folder / L"held.bin";
    { std::ofstream(std::filesystem::path(path), std::ios_base::binary) << "123456789"; }

    // Released after a while: the second or third attempt succeeds.
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // Opened with a share mode of 0, this handle makes any other open of the file fail until it is
    // closed.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // From here the thread alone closes the handle, which it holds as its own copy.
    std::thread release([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        CloseHandle(held);
    });
    auto const start = std::chrono::steady_clock::now();
    // 0xCBF43926 is the well-known check value of the common CRC-32 for the digits 1 to 9.
    EXPECT_EQ(file_crc32(path), 0xCBF43926u);
    // The file is released after about 1500 ms. The lower bound of 1000 ms proves that the call
    // waited, and leaves room for the thread having started before the clock was read.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    // Joined before the file is opened again: an open that shares nothing would fail while the
    // thread's handle still existed.
    release.join();

    // Held throughout: the sharing violation stands after three more attempts.
    handle_holder kept{CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)};
    ASSERT_NE(kept.handle, INVALID_HANDLE_VALUE);
    auto const second_start = std::chrono::steady_clock::now();
    try {
        file_crc32(path);
        ADD_FAILURE() << "a held file was read";
    } catch (std::system_error const& e) {
        EXPECT_EQ(e.code(), std::error_code(ERROR_SHARING_VIOLATION, std::system_category()));
    }
    // The bound stands for nearly a second of waiting before each of the three further attempts,
    // with 100 ms of tolerance for the timers.
    EXPECT_GE(std::chrono::steady_clock::now() - second_start, std::chrono::milliseconds(2900));
}

TEST(shell_folders, as_a_32_bit_program_sees_them_on_64_bit_windows) {
    EXPECT_EQ(shell_folder(csidl::program_files, 0, false), L"C:\\Program Files (x86)");
    EXPECT_EQ(shell_folder(csidl::program_files_common, 0, false), L"C:\\Program Files (x86)\\Common Files");
    EXPECT_EQ(shell_folder(csidl::common_appdata, csidl::appdata, true), L"C:\\ProgramData");
    EXPECT_EQ(shell_folder(csidl::common_documents, 0, false), L"C:\\users\\Public\\Documents");
    EXPECT_EQ(shell_folder(csidl::windows, 0, false), L"C:\\windows");
    // The 32-bit view of system32 is redirected by the file system, not by the name.
    EXPECT_EQ(shell_folder(csidl::system, 0, false), L"C:\\windows\\system32");
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test. The rest of the path depends on the user who runs the tests.
    EXPECT_EQ(shell_folder(csidl::appdata, 0, false).rfind(L"C:\\users\\", 0), 0u);
    EXPECT_THROW(shell_folder(0x7F, 0, false), std::system_error);  // no such folder

    EXPECT_EQ(standard_folder(standard_folder_id::program_files), L"C:\\Program Files (x86)");
    EXPECT_EQ(standard_folder(standard_folder_id::start_menu_programs),
              L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs");
    EXPECT_EQ(standard_folder(standard_folder_id::desktop), L"C:\\users\\Public\\Desktop");
    // Asked for by its own identifier, the 32-bit system folder has its real name, unlike the
    // system32 answer above.
    EXPECT_EQ(known_folder(FOLDERID_SystemX86), L"C:\\windows\\syswow64");
    EXPECT_EQ(known_folder_or_throw(FOLDERID_ProgramFiles), L"C:\\Program Files (x86)");

    // A made-up identifier shows the two ways of failing: known_folder returns an empty string,
    // known_folder_or_throw throws.
    GUID const unknown = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_EQ(known_folder(unknown), L"");
    try {
        known_folder_or_throw(unknown);
        ADD_FAILURE() << "an unknown folder was found";
    } catch (std::system_error const& e) {
        // Error categories are equal only when they are the same object, hence the comparison of
        // addresses.
        EXPECT_EQ(&e.code().category(), &std::system_category());
        EXPECT_LT(e.code().value(), 0);  // a failing HRESULT
    }

    std::wstring const documents = documents_folder();
    EXPECT_EQ(documents, known_folder(FOLDERID_Documents));
    EXPECT_EQ(documents.rfind(L"C:\\users\\", 0), 0u);
    EXPECT_EQ(documents_folder(), documents);
    EXPECT_EQ(program_path(), kiv::module_file_name(nullptr));
}

TEST(payload_tool_win, packs_the_same_bytes_as_the_native_tool) {
    scratch_folder folder;
    // The quotes keep a path with spaces together as one argument.
    std::wstring const tool = L"\"" + bin_folder() + L"\\payload_tool.exe\"";
    std::wstring const output = folder / L"payload.bz2";
    EXPECT_EQ(run_process(tool + L" pack \"" + fixture_path(L"payload\\manifest.txt") + L"\" \"" + output + L"\""), 0u);
    std::string const made = read_bytes(output);
    EXPECT_FALSE(made.empty());
    EXPECT_TRUE(made == read_bytes(fixture_path(L"payload\\fixture.bz2")));
    // Given the input path alone, unpack ends with 2, while verify on a file that does not exist
    // ends with 1, so the two failures can be told apart.
    EXPECT_EQ(run_process(tool + L" unpack \"" + output + L"\""), 2u);
    // The division operator binds more tightly than the plus, so the scratch folder and the file
    // name are joined before the quotes are added.
    EXPECT_EQ(run_process(tool + L" verify \"" + folder / L"missing.bz2" + L"\""), 1u);
}
