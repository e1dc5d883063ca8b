// A program of ours run as a child process whose message boxes are read and
// answered as a user would, with a time limit: the uninstaller, for example.
#pragma once

#include "support/process_windows.h"
#include "winsys/kernel_handle.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

struct shown_box {
    std::wstring caption;
    std::wstring text;
};

struct run_result {
    std::vector<shown_box> boxes;
    long exit_code = -1;
};

// Runs `program`, answering each message box with the button `answer`
// chooses (from the boxes shown so far, the new one last). A program still
// running after `time_limit_ms` is ended and the test fails.
inline run_result run_answering(std::wstring const& program,
                                std::function<int(std::vector<shown_box> const&)> const& answer,
                                ULONGLONG time_limit_ms = 120000) {
    run_result result;
    std::wstring command = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
        ADD_FAILURE() << "cannot start the program: " << GetLastError();
        return result;
    }
    CloseHandle(started.hThread);
    kiv::kernel_handle process(started.hProcess);
    ULONGLONG const deadline = GetTickCount64() + time_limit_ms;
    while (WaitForSingleObject(process.get(), 100) == WAIT_TIMEOUT) {
        if (GetTickCount64() > deadline) {
            TerminateProcess(process.get(), 1);
            ADD_FAILURE() << "the program did not end in time";
            return result;
        }
        HWND const box = find_process_dialog(started.dwProcessId);
        if (!box || !GetDlgItem(box, 0xFFFF)) continue;
        result.boxes.push_back({window_text(box), message_box_text(box)});
        press_button(box, answer(result.boxes));
        for (ULONGLONG until = GetTickCount64() + 30000; IsWindow(box) && GetTickCount64() < until;) Sleep(50);
    }
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    result.exit_code = static_cast<long>(code);
    return result;
}
