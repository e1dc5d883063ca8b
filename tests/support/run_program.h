// Starting a program of the tests and waiting for its end, with a time limit.
#pragma once

#include "winsys/kernel_handle.h"

#include <windows.h>

#include <string>

// Starts `command_line` (the program's quoted path first). Null on failure.
inline kiv::kernel_handle start_program(std::wstring command_line, wchar_t const* folder = nullptr) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder, &startup,
                        &started))
        return {};
    CloseHandle(started.hThread);
    return kiv::kernel_handle(started.hProcess);
}

// The exit code of a program that ends within `time_limit_ms`; one that does
// not is ended and gives `timed_out`.
constexpr DWORD timed_out = 0xDEADBEEF;
inline DWORD wait_for_exit(kiv::kernel_handle const& process, DWORD time_limit_ms = 60000) {
    if (WaitForSingleObject(process.get(), time_limit_ms) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), timed_out);
        WaitForSingleObject(process.get(), 5000);
        return timed_out;
    }
    DWORD code = timed_out;
    GetExitCodeProcess(process.get(), &code);
    return code;
}

inline DWORD run_program(std::wstring const& command_line, wchar_t const* folder = nullptr) {
    kiv::kernel_handle const process = start_program(command_line, folder);
    return process ? wait_for_exit(process) : timed_out;
}
