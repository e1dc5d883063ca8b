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

// Answers each message box of the started process `process` (id
// `process_id`) with the button `answer` chooses (from the boxes shown so
// far, the new one last) until it ends. A process still running after
// `time_limit_ms` is ended and the test fails.
inline run_result answer_until_end(HANDLE process, DWORD process_id,
                                   std::function<int(std::vector<shown_box> const&)> const& answer,
                                   ULONGLONG time_limit_ms = 120000) {
    run_result result;
    ULONGLONG const deadline = GetTickCount64() + time_limit_ms;
    while (WaitForSingleObject(process, 100) == WAIT_TIMEOUT) {
        if (GetTickCount64() > deadline) {
            TerminateProcess(process, 1);
            ADD_FAILURE() << "the program did not end in time";
            return result;
        }
        HWND const box = find_process_dialog(process_id);
        if (!box || !GetDlgItem(box, 0xFFFF)) continue;
        result.boxes.push_back({window_text(box), message_box_text(box)});
        press_button(box, answer(result.boxes));
        for (ULONGLONG until = GetTickCount64() + 30000; IsWindow(box) && GetTickCount64() < until;) Sleep(50);
    }
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    result.exit_code = static_cast<long>(code);
    return result;
}

// Runs the command line `command` (the program's path in quotes, then its
// arguments) as answer_until_end says; with `inherit_handles` the program
// inherits this process's inheritable handles.
inline run_result run_command_answering(std::wstring command,
                                        std::function<int(std::vector<shown_box> const&)> const& answer,
                                        ULONGLONG time_limit_ms = 120000, bool inherit_handles = false) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, inherit_handles, 0, nullptr, nullptr, &startup,
                        &started)) {
        ADD_FAILURE() << "cannot start the program: " << GetLastError();
        return {};
    }
    CloseHandle(started.hThread);
    kiv::kernel_handle const process(started.hProcess);
    return answer_until_end(process.get(), started.dwProcessId, answer, time_limit_ms);
}

// Runs `program` without arguments, answering each message box.
inline run_result run_answering(std::wstring const& program,
                                std::function<int(std::vector<shown_box> const&)> const& answer,
                                ULONGLONG time_limit_ms = 120000) {
    return run_command_answering(L"\"" + program + L"\"", answer, time_limit_ms);
}
