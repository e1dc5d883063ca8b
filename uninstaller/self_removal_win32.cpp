#include "uninstaller/self_removal.h"

#include "records/backup.h"
#include "records/file_sums.h"
#include "records/log_format.h"
#include "text/path_text.h"
#include "winsys/file_system.h"
#include "winsys/kernel_handle.h"
#include "guarded_files/link_guard.h"
#include "winsys/module_path.h"
#include "guarded_files/protected_folder.h"
#include "guarded_files/restart_removal.h"

#include <windows.h>

#include <exception>
#include <optional>
#include <vector>

namespace {

constexpr DWORD parent_wait_ms = 60000;
constexpr int delete_attempts = 50;  // a tenth of a second apart

std::wstring log_beside(std::wstring const& program) {
    return join_path(parent_of(program), kiv::log_format::file_name);
}

// The log's companion (records/file_sums.h) goes with it.
std::wstring sums_beside(std::wstring const& program) { return kiv::file_sums_path(log_beside(program)); }

// Deletes a file of the uninstaller's folder now, or prepares its deletion at
// the next restart where nobody else can change what the name leads to
// (kiv::remove_or_schedule: a running program is moved aside first).
bool remove_now_or_at_restart(std::wstring const& path) {
    return kiv::remove_or_schedule(std::wstring(parent_of(path)), path).result != kiv::removal_result::failed;
}

// An empty folder goes now; one that still holds something stays.
void remove_if_empty(std::wstring const& folder) {
    try {
        kiv::remove_below(std::wstring(parent_of(folder)), folder);
    } catch (std::exception const&) {
    }
}

// The log is read-only; the program may still be mapped for a moment after
// its process has ended.
bool delete_when_free(std::wstring const& path) {
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    for (int attempt = 0; attempt < delete_attempts; ++attempt) {
        if (DeleteFileW(path.c_str())) return true;
        DWORD const error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
        Sleep(100);
    }
    return false;
}

// The fallback: what can go goes now, the running program at the next
// restart; the folders go when that leaves them empty (no folder is
// scheduled by its path, which others might have replaced by then).
bool schedule_all(std::wstring const& program, std::size_t folder_levels) {
    bool done = remove_now_or_at_restart(program);
    done = remove_now_or_at_restart(log_beside(program)) && done;
    remove_now_or_at_restart(sums_beside(program));  // an older installer's log has none
    for (std::wstring const& folder : cleanup_folders(program, folder_levels)) remove_if_empty(folder);
    return done;
}

// A copy of the program in a folder made for it: a fresh name, so that
// nothing put there beforehand (a library the copy might load) is in it,
// which only administrators can change, and which stays held until the copy
// runs (see held_protected_folder), so that the program started elevated is
// the copy made here. Empty when it cannot be made.
std::wstring copy_to_protected_folder(std::wstring const& program,
                                      std::optional<kiv::held_protected_folder>& folder) {
    try {
        folder.emplace(kiv::make_work_path(L"veltrand_uninstall_%%%%%%%%"));
    } catch (std::exception const&) {
        return {};
    }
    std::wstring const copy = join_path(folder->path(), file_name_of(program));
    if (!CopyFileW(program.c_str(), copy.c_str(), TRUE)) {
        folder->release();
        RemoveDirectoryW(folder->path().c_str());
        return {};
    }
    return copy;
}

void discard_copy(std::wstring const& copy) {
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(std::wstring(parent_of(copy)).c_str());
}

bool start_cleanup_copy(std::wstring const& program, std::size_t folder_levels) {
    std::optional<kiv::held_protected_folder> held;
    std::wstring const copy = copy_to_protected_folder(program, held);
    if (copy.empty()) return false;
    // A handle of this process that the copy inherits: it may only wait on it.
    kiv::kernel_handle self;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), self.out(), SYNCHRONIZE, TRUE,
                         0)) {
        discard_copy(copy);
        return false;
    }
    cleanup_order const order{reinterpret_cast<std::uintptr_t>(self.get()), folder_levels, program};
    std::wstring command = quoted_argument(copy) + L" " + cleanup_arguments(order);
    // Only the process handle is inherited.
    SIZE_T list_size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
    std::vector<unsigned char> list_memory(list_size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_memory.data());
    HANDLE inherited = self.get();
    bool const listed = InitializeProcThreadAttributeList(list, 1, 0, &list_size) &&
                        UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &inherited,
                                                  sizeof inherited, nullptr, nullptr);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = listed ? list : nullptr;
    PROCESS_INFORMATION started{};
    std::wstring const folder(parent_of(copy));
    bool const ok = listed && CreateProcessW(copy.c_str(), command.data(), nullptr, nullptr, TRUE,
                                             EXTENDED_STARTUPINFO_PRESENT, nullptr, folder.c_str(),
                                             &startup.StartupInfo, &started);
    if (listed) DeleteProcThreadAttributeList(list);
    held->release();
    if (!ok) {
        discard_copy(copy);
        return false;
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return true;
}

}  // namespace

bool remove_after_exit(std::wstring const& program, std::size_t folder_levels) {
    return start_cleanup_copy(program, folder_levels) || schedule_all(program, folder_levels);
}

int run_cleanup(cleanup_order const& order) {
    // The copy removes nothing but a program of its own name, and what
    // belongs with that program.
    if (!kiv::equal_ignoring_case(std::wstring(file_name_of(order.program)),
                             std::wstring(file_name_of(kiv::module_file_name(nullptr)))))
        return 1;
    kiv::kernel_handle parent(reinterpret_cast<HANDLE>(order.parent_process));
    if (WaitForSingleObject(parent.get(), parent_wait_ms) != WAIT_OBJECT_0) {
        // Not the uninstaller's handle, or it did not end: leave it all to
        // the next restart.
        schedule_all(order.program, order.folder_levels);
    } else {
        bool const removed = delete_when_free(order.program) && delete_when_free(log_beside(order.program)) &&
                             delete_when_free(sums_beside(order.program));
        if (removed) {
            for (std::wstring const& folder : cleanup_folders(order.program, order.folder_levels))
                if (!RemoveDirectoryW(folder.c_str())) break;
        } else {
            schedule_all(order.program, order.folder_levels);
        }
    }
    // This copy at the next restart, moved out of the temporary folder,
    // where its user could replace the scheduled path meanwhile; its folder,
    // empty then, now.
    std::wstring const self = kiv::module_file_name(nullptr);
    remove_now_or_at_restart(self);
    remove_if_empty(std::wstring(parent_of(self)));
    return 0;
}
