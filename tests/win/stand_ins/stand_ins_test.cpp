// The stand-ins of the product's own programs (tools/stand_ins) do what the
// installer relies on: the main program's registration run and its unit of
// the instance semaphore, its version, the language modules. The DirectX library's stand-in is driven by the DirectX
// step's tests.
#include "product/shared_objects.h"
#include "support/run_program.h"
#include "support/test_paths.h"
#include "text/version_info.h"
#include "tools/stand_ins/stand_in_names.h"
#include "winsys/named_objects.h"
#include "winsys/registry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring const main_program = stand_in_path(L"Lumenix.exe");

std::wstring quoted(std::wstring const& path) { return L"\"" + path + L"\""; }

kiv::registry_key stand_in_record() {
    return kiv::open_key(kiv::registry_root::current_user, LUMENIX_STAND_IN_KEY);
}

// A key that cannot be opened gives an empty string, so a run that recorded nothing fails the
// comparison instead of ending the test.
std::wstring recorded_string(wchar_t const* name) {
    std::wstring value;
    if (kiv::registry_key const key = stand_in_record()) kiv::read_string(key, name, value);
    return value;
}

// The default of -1 keeps "no record" apart from 0, which is a real value of SetupMutexFree.
std::int32_t recorded_number(wchar_t const* name) {
    std::int32_t value = -1;
    if (kiv::registry_key const key = stand_in_record()) kiv::read_int32(key, name, value);
    return value;
}

// The results are ignored because the keys need not exist, as before a first run.
void forget_registration() {
    RegDeleteTreeW(HKEY_CURRENT_USER, LUMENIX_STAND_IN_KEY);
    RegDeleteTreeW(HKEY_CLASSES_ROOT, LUMENIX_STAND_IN_CLASS);
}

std::wstring registered_program() {
    HKEY key = nullptr;
    // A missing class key is an expected answer, not an error: the tests read the empty string as
    // "nothing was registered".
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, LUMENIX_STAND_IN_CLASS, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    kiv::registry_key const owned(key);
    std::wstring program;
    kiv::read_string(owned, L"Program", program);
    return program;
}

class main_program_stand_in : public ::testing::Test {
protected:
    void SetUp() override { forget_registration(); }
    void TearDown() override { forget_registration(); }
};

}  // namespace

TEST_F(main_program_stand_in, registration_runs_record_their_command_line_and_end_with_minus_10) {
    std::wstring const commands[] = {
        quoted(main_program) + L" /Register /Background",
        quoted(main_program) + L" /Register /Background /update=0008000100000000",
    };
    std::int32_t runs = 0;
    for (std::wstring const& command : commands) {
        SCOPED_TRACE(command);
        RegDeleteTreeW(HKEY_CLASSES_ROOT, LUMENIX_STAND_IN_CLASS);
        wchar_t const* const folder = L"C:\\windows";
        EXPECT_EQ(run_program(command, folder), static_cast<DWORD>(-10));
        EXPECT_EQ(recorded_string(L"CommandLine"), command);
        // Windows paths do not depend on case, and the child may report the folder in another
        // spelling than the one given.
        EXPECT_EQ(_wcsicmp(recorded_string(L"CurrentFolder").c_str(), folder), 0);
        EXPECT_EQ(recorded_number(L"Registrations"), ++runs);
        EXPECT_EQ(recorded_number(L"SetupMutexFree"), 1);
        EXPECT_EQ(recorded_number(L"PriorityClass"), NORMAL_PRIORITY_CLASS);
        EXPECT_EQ(_wcsicmp(registered_program().c_str(), main_program.c_str()), 0);
    }
}

TEST_F(main_program_stand_in, a_registration_run_sees_a_held_setup_mutex) {
    // This process holds the mutex for the whole child run, so the child must record 0 where the
    // runs in the test above record 1.
    kiv::named_mutex setup_mutex(setup_mutex_name(L"Lumenix8"), false, true);
    ASSERT_TRUE(setup_mutex.try_lock());
    EXPECT_EQ(run_program(quoted(main_program) + L" /Register /Background"), static_cast<DWORD>(-10));
    EXPECT_EQ(recorded_number(L"SetupMutexFree"), 0);
}

TEST_F(main_program_stand_in, a_test_makes_the_registration_run_fail_with_the_code_it_chooses) {
    // Both codes differ from the usual -10 (0xFFFFFFF6). 0 shows that even the customary success
    // code goes with no registration here, and 0xFFFFFFF5 is -11.
    for (std::uint32_t const code : {0u, 0xFFFFFFF5u}) {
        SCOPED_TRACE(code);
        // The fixture has deleted the key, so it is created here. This has to happen before the
        // run, which takes its exit code from this value.
        kiv::write_dword(kiv::create_key(kiv::registry_root::current_user, LUMENIX_STAND_IN_KEY),
                         L"RegistrationExitCode", code);
        std::wstring const command = quoted(main_program) + L" /Register /Background";
        EXPECT_EQ(run_program(command), code);
        EXPECT_EQ(recorded_string(L"CommandLine"), command) << "the failed run is recorded too";
        EXPECT_EQ(registered_program(), L"") << "and registers nothing";
    }
}

TEST_F(main_program_stand_in, holds_a_unit_of_the_instance_semaphore_while_it_runs) {
    kiv::instance_counter own_unit(instance_semaphore_name(L"Lumenix8"));
    // The counts that follow are absolute (1, then 2, then 1), so the test needs a start at which
    // nobody else holds a unit.
    ASSERT_EQ(own_unit.count(), 1u);
    // Both are manual-reset events, initially unset, and exist before the program starts: a signal
    // stays set until the other side looks, whichever side is first.
    HANDLE const quit = CreateEventW(nullptr, TRUE, FALSE, L"Lumenix8" LUMENIX_STAND_IN_QUIT_EVENT);
    HANDLE const running = CreateEventW(nullptr, TRUE, FALSE, L"Lumenix8" LUMENIX_STAND_IN_RUNNING_EVENT);
    kiv::kernel_handle const quit_holder(quit), running_holder(running);

    kiv::kernel_handle const program = start_program(quoted(main_program));
    ASSERT_TRUE(program);
    // The count is read only after the program has signalled that it runs; read earlier, it could
    // still be 1.
    ASSERT_EQ(WaitForSingleObject(running, 60000), WAIT_OBJECT_0);
    EXPECT_EQ(own_unit.count(), 2u) << "the installer's count sees the running product";
    // A zero timeout only polls: WAIT_TIMEOUT means that the process has not ended, so the count
    // of 2 came from a live program.
    EXPECT_EQ(WaitForSingleObject(program.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(quit);
    EXPECT_EQ(wait_for_exit(program), 0u);
    EXPECT_EQ(own_unit.count(), 1u) << "its unit was taken back at its end";
    EXPECT_EQ(registered_program(), L"") << "an ordinary run registers nothing";
}

TEST(main_program_version, is_the_installers_product_version_by_default) {
    kiv::version_info const version = kiv::version_info::from_file(main_program);
    // The number packs four 16-bit fields, highest first: 0008, 0002, 0003 and 0000 stand for
    // version 8.2.3.0.
    EXPECT_EQ(version.file_version(), 0x0008000200030000ull);
    EXPECT_EQ(version.string_value(L"ApplicationId"), L"Lumenix8");
}

TEST(language_modules, are_resource_modules_with_their_language_name) {
    struct case_t {
        wchar_t const* file;
        LANGID language;
        wchar_t const* native_name;
    } const cases[] = {
        {L"Lumenix.de.dll", MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), L"Deutsch"},
        {L"Lumenix.en.dll", MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), L"English"},
        {L"Lumenix.fr.dll", MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH), L"Fran\u00e7ais"},
        {L"Lumenix.pl.dll", MAKELANGID(LANG_POLISH, SUBLANG_DEFAULT), L"Polski"},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.file);
        // Loaded as data, the module runs no code and resolves no imports; its resources are all
        // the test needs.
        HMODULE const module =
            LoadLibraryExW(stand_in_path(std::wstring(L"Lang\\") + c.file).c_str(), nullptr,
                           LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr);
        // String 2 lives in block 1; its language is the module's.
        HRSRC const block = FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(1), c.language);
        EXPECT_NE(block, nullptr);
        // Zeroed, so that a string that is not found compares as empty text and not as leftover
        // memory.
        wchar_t text[64] = {};
        LoadStringW(module, 2, text, 64);
        EXPECT_STREQ(text, c.native_name);
        FreeLibrary(module);
    }
}
