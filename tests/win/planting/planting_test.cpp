// Libraries planted beside the setup program. A setup program is started
// from a downloads folder and runs elevated: a library of the same name as a
// system library that lies beside it must never be loaded.
//
// The test program runs with WINEDLLOVERRIDES telling Wine to prefer native
// copies of version.dll, comctl32.dll and bcrypt.dll (tests/CMakeLists.txt;
// Wine's child processes take it from the test program's environment).
// Without that, Wine would always use its own built-in copies and no planted
// library could ever be taken. The planted copies leave a marker file when a
// process loads them; an ordinary program that imports version.dll is the
// control that shows the set-up catches a program that takes them.
//
// version.dll is planted beside the control only: Wine's own advapi32
// imports it, so under Wine every program that uses advapi32 takes a planted
// version.dll while the process starts, before any of its code runs (the
// advapi32 of Windows imports no such library, and its imports come from the
// system folder).
#include "support/process_windows.h"
#include "support/test_paths.h"
#include "winsys/kernel_handle.h"
#include "winsys/module_path.h"
#include "winsys/system_library.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

wchar_t const* const planted_names[] = {L"version.dll", L"comctl32.dll", L"bcrypt.dll"};
// What lies beside the setup program.
std::vector<std::wstring> const beside_the_setup_program{L"comctl32.dll", L"bcrypt.dll"};

// Waits up to `wait_ms` for `done`, looking every 200 ms.
template <class Condition>
bool wait_until(Condition done, DWORD wait_ms) {
    for (DWORD waited = 0;; waited += 200) {
        if (done()) return true;
        if (waited >= wait_ms) return false;
        Sleep(200);
    }
}

// A folder in the temporary folder holding the planted libraries, where a
// program is copied to be started as if from a downloads folder.
class planted_folder : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temporary[MAX_PATH];
        GetTempPathW(MAX_PATH, temporary);
        folder_ = std::wstring(temporary) + L"lumenix-planting-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                  std::to_wstring(++folders_made_);
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr)) << GetLastError();
    }

    void plant(std::vector<std::wstring> const& names) {
        for (auto const& name : names) copy_in(fixture_path(L"planted\\" + name), name);
    }

    void TearDown() override {
        if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_.get(), 1);
            WaitForSingleObject(process_.get(), 10000);
        }
        process_.reset();
        for (auto const& file : files_) DeleteFileW(file.c_str());
        for (auto name : planted_names) DeleteFileW((folder_ + L'\\' + name + L".loaded").c_str());
        RemoveDirectoryW(folder_.c_str());
    }

    // Copies `source` into the folder as `name`; returns the copy's path.
    std::wstring copy_in(std::wstring const& source, std::wstring const& name) {
        std::wstring target = folder_ + L'\\' + name;
        EXPECT_TRUE(CopyFileW(source.c_str(), target.c_str(), TRUE)) << GetLastError();
        files_.push_back(target);
        return target;
    }

    // Starts `program` with the folder as its current folder too.
    void start(std::wstring const& program) {
        std::wstring command = L"\"" + program + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder_.c_str(),
                                   &startup, &started))
            << GetLastError();
        CloseHandle(started.hThread);
        process_ = kiv::kernel_handle(started.hProcess);
        process_id_ = started.dwProcessId;
    }

    // The planted libraries that a process has loaded.
    std::vector<std::wstring> loaded() const {
        std::vector<std::wstring> names;
        for (auto name : planted_names)
            if (GetFileAttributesW((folder_ + L'\\' + name + L".loaded").c_str()) != INVALID_FILE_ATTRIBUTES)
                names.push_back(name);
        return names;
    }

    std::wstring folder_;
    std::vector<std::wstring> files_;
    kiv::kernel_handle process_;
    DWORD process_id_ = 0;
    static inline int folders_made_ = 0;
};

}  // namespace

TEST_F(planted_folder, an_ordinary_program_takes_the_planted_library_it_imports) {
    plant({L"version.dll"});
    start(copy_in(fixture_path(L"version_importer.exe"), L"version_importer.exe"));
    ASSERT_EQ(WaitForSingleObject(process_.get(), 60000), WAIT_OBJECT_0);
    EXPECT_EQ(loaded(), std::vector<std::wstring>{L"version.dll"})
        << "Wine must prefer native copies of the planted libraries for this test to mean anything";
}

TEST_F(planted_folder, the_setup_program_starts_without_loading_a_planted_library) {
    plant(beside_the_setup_program);
    start(copy_in(setup_program_path(), L"LumenixSetup.exe"));
    // Its first window comes after the start-up checks, the common controls'
    // start and the version queries.
    HWND window = nullptr;
    EXPECT_TRUE(wait_until([&] { return (window = find_process_dialog(process_id_)) != nullptr; }, 120000))
        << "the setup program showed no window";
    EXPECT_EQ(WaitForSingleObject(process_.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "it ended early";
    EXPECT_EQ(loaded(), std::vector<std::wstring>{});
}

// The uninstaller starts from the installation folder, which a person may
// have put where every user can write: nothing planted beside it is loaded.
TEST_F(planted_folder, the_uninstaller_starts_without_loading_a_planted_library) {
    plant(beside_the_setup_program);
    start(copy_in(built_program_path(L"Uninstall.exe"), L"Uninstall.exe"));
    // Not in its registered installation folder, it says so in a message box.
    HWND window = nullptr;
    EXPECT_TRUE(wait_until([&] { return (window = find_process_dialog(process_id_)) != nullptr; }, 120000))
        << "the uninstaller showed no window";
    EXPECT_EQ(loaded(), std::vector<std::wstring>{});
}

// A library that any code of the process loads later by name, as the
// system's own libraries do: once the search is restricted, as the setup
// program's first initialiser does, a planted copy in the program's own
// folder is no longer taken. Last in this program (its only test that
// loads libraries by name): the restriction holds for the rest of the process.
TEST(restricted_search, a_library_loaded_later_by_name_comes_from_the_system_folder) {
    std::wstring const own = kiv::module_file_name(nullptr);
    std::wstring const planted = own.substr(0, own.find_last_of(L'\\') + 1) + L"bcrypt.dll";
    std::wstring const marker = planted + L".loaded";
    ASSERT_TRUE(CopyFileW(fixture_path(L"planted\\bcrypt.dll").c_str(), planted.c_str(), FALSE)) << GetLastError();
    struct removal {
        std::wstring planted, marker;
        ~removal() {
            DeleteFileW(planted.c_str());
            DeleteFileW(marker.c_str());
        }
    } const remove_afterwards{planted, marker};

    HMODULE taken = LoadLibraryW(L"bcrypt.dll");
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(kiv::module_file_name(taken), planted) << "the standard search takes the program's folder first";
    FreeLibrary(taken);
    ASSERT_EQ(GetModuleHandleW(L"bcrypt.dll"), nullptr);
    DeleteFileW(marker.c_str());

    EXPECT_TRUE(kiv::restrict_library_search());
    HMODULE system = LoadLibraryW(L"bcrypt.dll");
    ASSERT_NE(system, nullptr);
    wchar_t folder[MAX_PATH];
    UINT const length = GetSystemDirectoryW(folder, MAX_PATH);
    EXPECT_EQ(_wcsnicmp(kiv::module_file_name(system).c_str(), folder, length), 0) << kiv::module_file_name(system);
    EXPECT_EQ(GetFileAttributesW(marker.c_str()), INVALID_FILE_ATTRIBUTES);
    FreeLibrary(system);
}
