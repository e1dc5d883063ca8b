/*
 * Starts the installed program once to register its classes and reports whether its exit code
 * confirms it. The order matters: the log record comes first, then the folders and the file are
 * held, and only then is the setup mutex released and the process started. After the process ends
 * the mutex is requested again and the record completed with the outcome.
 */
#include "install/registration_run.h"

#include "install/install_session.h"
#include "install/installation_rules.h"
#include "text/path_text.h"
#include "guarded_files/held_program.h"
#include "guarded_files/link_guard.h"
#include "winsys/kernel_handle.h"
#include "winsys/stop_point.h"
#include "winsys/trace.h"

#include <windows.h>
#include <shlobj.h>

#include <filesystem>
#include <optional>

bool run_registration(std::wstring const& main_program, install_session& session,
                      kiv::folder_chain const& install_folder) {
    kiv::uninstall_log& log = session.uninstall_log;
    // Each return below completes this record, as failed or as done.
    log.add_class_registration();
    kiv::stop_point("registration");
    std::wstring command_line = registration_command_line(main_program, session.installed_version);
    std::wstring const folder(parent_of(main_program));
    // Held until the program has started: its folders from the installation
    // folder down, and the file itself.
    std::optional<kiv::folder_chain> folders;
    std::optional<kiv::held_program> program;
    try {
        folders.emplace(install_folder, folder);
        program.emplace(*folders, main_program);
    } catch (std::filesystem::filesystem_error const& failure) {
        kiv::trace_failure(L"Opening the main program for its registration run", failure);
        log.complete_last(false, L"");
        return false;
    }

    session.setup_mutex.release();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNOACTIVATE;
    PROCESS_INFORMATION started{};
    kiv::trace_info(L"Registration run: " + command_line);
    // The command line is passed as a writable buffer because CreateProcessW may modify it.
    if (!CreateProcessW(program->path().c_str(), command_line.data(), nullptr, nullptr, FALSE, HIGH_PRIORITY_CLASS,
                        nullptr, folder.c_str(), &startup, &started)) {
        kiv::trace_failure(L"Starting the registration run", L"CreateProcessW", program->path(),
                           std::error_code(static_cast<int>(GetLastError()), std::system_category()));
        log.complete_last(false, L"");
        // The mutex was released for a program that never ran, so it is requested again here; the
        // result is not examined.
        session.setup_mutex.try_lock();
        return false;
    }
    program.reset();  // started: its image is mapped, and cannot be written or replaced while it runs
    DWORD exit_code = 0;
    {
        kiv::kernel_handle const process(started.hProcess);
        kiv::kernel_handle const thread(started.hThread);
        WaitForSingleObject(process.get(), INFINITE);
        // An exit code that cannot be read becomes 0, which does not count as registered.
        if (!GetExitCodeProcess(process.get(), &exit_code)) exit_code = 0;
    }
    session.setup_mutex.try_lock();
    bool const registered = exit_code == registration_success_code;
    // The code is printed unsigned: a program that ends with -10 appears in the trace as
    // 4294967286.
    kiv::trace(registered ? kiv::trace_level::info : kiv::trace_level::failure,
               L"The registration run ended with exit code " + std::to_wstring(exit_code));
    log.complete_last(registered, L"");
    if (registered) SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_FLUSH, nullptr, nullptr);
    return registered;
}
