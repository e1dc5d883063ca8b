// Stand-in for the product's main program, Lumenix.exe: just what the
// installer relies on, for the installer's tests and the demo payload.
//
// While it runs it holds one unit of the product's instance semaphore, like
// every copy of the real program. With "/Register /Background" on its
// command line (and possibly "/update=<16 hex digits>") it registers a
// document class of its own under HKEY_CLASSES_ROOT, records its command line
// and surroundings, and ends with -10; a test can make that run fail instead
// (see stand_in_names.h). Otherwise it waits until its quit event is set or
// its time is over ("/wait=<milliseconds>", by default two minutes).
#include "product/application_id.h"
#include "product/shared_objects.h"
#include "stand_in_settings.h"
#include "tools/stand_ins/stand_in_names.h"
#include "winsys/module_path.h"
#include "winsys/named_objects.h"
#include "winsys/registry.h"

#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <string>
#include <system_error>


namespace {

bool has_argument(wchar_t const* command_line, wchar_t const* argument) {
    return std::wcsstr(command_line, argument) != nullptr;
}

kiv::registry_key create_classes_key(std::wstring const& path) {
    HKEY key = nullptr;
    LONG const status = RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0,
                                        KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) throw std::system_error(status, std::system_category());
    return kiv::registry_key(key);
}

void register_document_class(std::wstring const& program) {
    kiv::registry_key const document = create_classes_key(LUMENIX_STAND_IN_CLASS);
    kiv::write_string(document, L"", std::wstring(L"Lumenix 8 Document"));
    kiv::write_string(document, L"Program", program);
    kiv::registry_key const command =
        create_classes_key(LUMENIX_STAND_IN_CLASS L"\\shell\\open\\command");
    kiv::write_string(command, L"", L"\"" + program + L"\" \"%1\"");
}

// Whether the setup mutex was free for this program to take.
bool setup_mutex_free() {
    kiv::named_mutex mutex(setup_mutex_name(application_id()), false, true);
    return mutex.try_lock();
}

int registration_run(wchar_t const* command_line) {
    kiv::registry_key const record = kiv::create_key(kiv::registry_root::current_user, LUMENIX_STAND_IN_KEY);
    kiv::write_string(record, L"CommandLine", std::wstring(command_line));
    wchar_t folder[MAX_PATH + 1] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    kiv::write_string(record, L"CurrentFolder", std::wstring(folder));
    kiv::write_dword(record, L"PriorityClass", GetPriorityClass(GetCurrentProcess()));
    kiv::write_dword(record, L"SetupMutexFree", setup_mutex_free() ? 1 : 0);
    std::int32_t runs = 0;
    kiv::read_int32(record, L"Registrations", runs);
    kiv::write_dword(record, L"Registrations", static_cast<std::uint32_t>(runs + 1));

    std::int32_t exit_code = LUMENIX_STAND_IN_REGISTRATION_EXIT;
    kiv::read_int32(record, L"RegistrationExitCode", exit_code);
    if (exit_code != -10) return exit_code;
    register_document_class(kiv::module_file_name(nullptr));
    return -10;
}

void wait_until_told(wchar_t const* command_line) {
    DWORD milliseconds = 120000;
    if (wchar_t const* wait = std::wcsstr(command_line, L"/wait="))
        milliseconds = static_cast<DWORD>(std::wcstoul(wait + 6, nullptr, 10));
    std::wstring const id = application_id();
    HANDLE const quit = CreateEventW(nullptr, TRUE, FALSE, (id + LUMENIX_STAND_IN_QUIT_EVENT).c_str());
    HANDLE const running = CreateEventW(nullptr, TRUE, FALSE, (id + LUMENIX_STAND_IN_RUNNING_EVENT).c_str());
    SetEvent(running);
    WaitForSingleObject(quit, milliseconds);
    ResetEvent(running);
    CloseHandle(running);
    CloseHandle(quit);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t* command_line, int) {
    kiv::instance_counter const unit(instance_semaphore_name(application_id()));
    wchar_t const* const whole = GetCommandLineW();
    try {
        if (has_argument(whole, L" /Register") && has_argument(whole, L" /Background"))
            return registration_run(whole);
    } catch (std::exception const&) {
        return 1;
    }
    wait_until_told(command_line);
    return 0;
}
