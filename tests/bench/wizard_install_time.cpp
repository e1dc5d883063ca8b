// The installation as a person runs it, timed, for scripts/bench-install.sh:
//   wizard_install_time SETUP.exe AHEAD LOG
// starts SETUP.exe with /LOG=LOG, waits for its wizard, goes through its
// pages with Next, clicks Install AHEAD seconds after the start (at once
// when AHEAD is 0) and waits until the run has ended, then leaves the
// wizard. It prints the time from the start to the visible wizard, from the
// click to the end (Exit enabled again after the status changed) and the
// setup program's peak commit and working set. The log's time-stamped lines
// give the script its breakdown.
#include "../win/wizard/setup_wizard.h"
#include "stopwatch.h"

#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// The setup program's peak commit and working set in kB, read while it runs.
bool peak_memory(HWND frame, unsigned long& commit, unsigned long& working_set) {
    DWORD id = 0;
    GetWindowThreadProcessId(frame, &id);
    kiv::kernel_handle const process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id));
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    if (!process || !K32GetProcessMemoryInfo(process.get(), &memory, sizeof memory)) return false;
    commit = static_cast<unsigned long>(memory.PeakPagefileUsage / 1024);
    working_set = static_cast<unsigned long>(memory.PeakWorkingSetSize / 1024);
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fwprintf(stderr, L"usage: wizard_install_time SETUP.exe AHEAD LOG\n");
        return 2;
    }
    double const ahead = _wtof(argv[2]);
    stopwatch const since_start;
    setup_wizard wizard(L"bench", argv[1], L"/LOG=\"" + std::wstring(argv[3]) + L"\"");
    if (!wizard.started()) {
        std::fwprintf(stderr, L"error: the wizard did not appear\n");
        return 1;
    }
    std::wprintf(L"start to visible wizard: %.3f s\n", since_start.seconds());
    for (int page = 0; page < 4 && wizard.page_shown() != IDD_INSTALL; ++page) wizard.click(IDOK);
    if (wizard.page_shown() != IDD_INSTALL) {
        std::fwprintf(stderr, L"error: the install page did not come\n");
        return 1;
    }
    while (since_start.seconds() < ahead) Sleep(10);
    std::wprintf(L"clicked %.1f s after the start\n", since_start.seconds());
    stopwatch const since_click;
    std::wstring const status = wizard.install();
    double const run = since_click.seconds();
    bool const finished = wizard.frame_button_enabled(IDOK);
    std::wprintf(L"click to done: %.3f s, %ls\n", run, finished ? L"finished" : L"not finished");
    std::wprintf(L"status: %ls\n", status.c_str());
    unsigned long commit = 0, working_set = 0;
    if (peak_memory(wizard.frame(), commit, working_set))
        std::wprintf(L"peak commit: %lu kB, peak working set: %lu kB\n", commit, working_set);
    wizard.click(IDOK);  // to the last page
    wizard.click_then_look(IDOK);
    if (wizard.wait_for_exit(60000) < 0) std::fwprintf(stderr, L"warning: the wizard did not end\n");
    return finished ? 0 : 1;
}
