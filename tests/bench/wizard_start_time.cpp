// Prints the time from the start of a setup program to its visible wizard,
// and, for comparison, the time from the start of a program that only shows
// a window to that window (this program itself with --window) and the time
// a program that does nothing takes to start and end (--nothing).
//   wizard_start_time SETUP.exe [ROUNDS]
// Every started process is ended; a wizard that does not appear within 120 s
// counts as a failure.
#include "resources/resource_ids.h"

#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

struct frame_search {
    DWORD process_id;
    bool found;
    bool any_window;  // any visible window of the process, not only the wizard
};

// The wizard: a visible dialog of the process with the frame's size grip.
BOOL CALLBACK find_frame(HWND window, LPARAM search_address) {
    auto* search = reinterpret_cast<frame_search*>(search_address);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == search->process_id && IsWindowVisible(window) &&
        (search->any_window || GetDlgItem(window, IDC_SIZE_GRIP))) {
        search->found = true;
        return FALSE;
    }
    return TRUE;
}

double seconds_since(LARGE_INTEGER start) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

bool start(std::wstring command, PROCESS_INFORMATION& started) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    return CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &started) != 0;
}

// The peak commit of a running process, in kB; 0 when it cannot be read.
unsigned long peak_commit(HANDLE process) {
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    return K32GetProcessMemoryInfo(process, &memory, sizeof memory)
               ? static_cast<unsigned long>(memory.PeakPagefileUsage / 1024)
               : 0;
}

// Seconds from the start of `command` to its visible wizard (or, with
// `any_window`, to any visible window of it); negative on failure. The
// process's peak commit up to then goes to `commit`.
double time_to_window(std::wstring const& command, bool any_window, unsigned long& commit) {
    LARGE_INTEGER begin;
    QueryPerformanceCounter(&begin);
    PROCESS_INFORMATION started{};
    if (!start(command, started)) return -1;
    frame_search search{started.dwProcessId, false, any_window};
    double elapsed = -1;
    while (seconds_since(begin) < 120) {
        EnumWindows(find_frame, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            elapsed = seconds_since(begin);
            commit = peak_commit(started.hProcess);
            break;
        }
        if (WaitForSingleObject(started.hProcess, 10) == WAIT_OBJECT_0) break;
    }
    TerminateProcess(started.hProcess, 1);
    WaitForSingleObject(started.hProcess, 10000);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return elapsed;
}

std::wstring self_command(wchar_t const* option) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return L"\"" + std::wstring(self) + L"\" " + option;
}

// A plain window, shown until the program is ended.
int show_window() {
    HWND const window = CreateWindowExW(0, L"STATIC", L"window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT,
                                        CW_USEDEFAULT, 400, 300, nullptr, nullptr, nullptr, nullptr);
    if (!window) return 1;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}

// Seconds for this program to start with --nothing and end.
double time_to_start_and_end() {
    LARGE_INTEGER begin;
    QueryPerformanceCounter(&begin);
    PROCESS_INFORMATION started{};
    if (!start(self_command(L"--nothing"), started)) return -1;
    WaitForSingleObject(started.hProcess, 120000);
    double const elapsed = seconds_since(begin);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return elapsed;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wcscmp(argv[1], L"--nothing") == 0) return 0;
    if (argc == 2 && std::wcscmp(argv[1], L"--window") == 0) return show_window();
    if (argc < 2) {
        std::fwprintf(stderr, L"usage: wizard_start_time SETUP.exe [ROUNDS]\n");
        return 2;
    }
    int const rounds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 3;
    double best_wizard = 1e9, best_window = 1e9, best_empty = 1e9;
    unsigned long wizard_commit = 0, window_commit = 0;
    for (int i = 0; i < rounds; ++i) {
        double const wizard = time_to_window(L"\"" + std::wstring(argv[1]) + L"\"", false, wizard_commit);
        double const window = time_to_window(self_command(L"--window"), true, window_commit);
        if (wizard < 0 || window < 0) {
            std::fwprintf(stderr, L"error: the wizard or the plain window did not appear\n");
            return 1;
        }
        best_wizard = std::min(best_wizard, wizard);
        best_window = std::min(best_window, window);
        best_empty = std::min(best_empty, time_to_start_and_end());
    }
    std::wprintf(L"start to visible wizard: %.3f s (best of %d)\n", best_wizard, rounds);
    std::wprintf(L"start to the window of a program that only shows one: %.3f s\n", best_window);
    std::wprintf(L"ratio: %.2f (target <= 2)\n", best_wizard / best_window);
    std::wprintf(L"start and end of a program doing nothing: %.3f s\n", best_empty);
    std::wprintf(L"peak commit at the first page: %lu kB; of the program that only shows a window: %lu kB\n",
                 wizard_commit, window_commit);
    return 0;
}
