#include "uninstaller/self_removal.h"

#include "guarded_files/held_folder_files.h"
#include "guarded_files/link_guard.h"
#include "guarded_files/object_handle.h"
#include "guarded_files/protected_folder.h"
#include "guarded_files/restart_removal.h"
#include "product/message_box.h"
#include "product/product.h"
#include "product/texts.h"
#include "undo/backup.h"
#include "records/file_sums.h"
#include "records/log_format.h"
#include "text/path_text.h"
#include "uninstaller/uninstaller.h"
#include "language/current_error_text.h"
#include "language/language.h"
#include "winsys/module_path.h"
#include "winsys/system_library.h"
#include "winsys/trace.h"

#include <windows.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <system_error>
#include <vector>

namespace {

constexpr int delete_attempts = 50;  // a tenth of a second apart
constexpr int folder_attempts = 20;

void add_failure(uninstall_outcome& outcome, std::wstring name, DWORD error) {
    outcome.failed.push_back({std::move(name), error ? error_text(error) : std::wstring()});
}

bool equal_paths(std::wstring const& a, std::wstring const& b) {
    return !a.empty() && !b.empty() && kiv::is_inside(a, b) && kiv::is_inside(b, a);
}

// Deletes each of the first `removable` held folders by its own handle, the
// deepest first, as long as each is empty once the one below has gone (it
// goes when its handle is closed here, the last one; a folder that someone
// else looks into at that moment goes only when they let go, so a folder
// that is not empty yet is asked again for a while). `paths` name them in
// the outcome: a folder that still holds something is kept, with those
// above it; another error is a failure.
void remove_folders(std::vector<kiv::kernel_handle>& folders, std::size_t removable,
                    std::vector<std::wstring> const& paths, uninstall_outcome& outcome) {
    for (std::size_t i = 0; i < removable && i < folders.size(); ++i) {
        DWORD error = kiv::remove_held_folder(folders[i].get());
        for (int attempt = 1; error == ERROR_DIR_NOT_EMPTY && attempt < folder_attempts; ++attempt) {
            Sleep(100);
            error = kiv::remove_held_folder(folders[i].get());
        }
        if (error != 0) {
            if (error == ERROR_DIR_NOT_EMPTY) outcome.kept.push_back(paths[i]);
            else add_failure(outcome, paths[i], error);
            for (std::size_t j = i + 1; j < removable && j < paths.size(); ++j) outcome.kept.push_back(paths[j]);
            return;
        }
        folders[i].reset();
    }
}

// Deletes the uninstaller's file in its held folder once it is free: the
// image of an ended process may stay mapped for a moment. 0, or the error.
DWORD delete_when_free(HANDLE folder, std::wstring const& name) {
    DWORD error = 0;
    for (int attempt = 0; attempt < delete_attempts; ++attempt) {
        error = kiv::remove_in(folder, name);
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return error;
        Sleep(100);
    }
    return error;
}

// A copy of the program in a folder made for it: a fresh name, so that
// nothing put there beforehand (a library the copy might load) is in it,
// which only administrators can change, and which stays held until the copy
// runs (see held_protected_folder), so that the program started elevated is
// the copy made here.
class cleanup_copy {
public:
    // Reads the program `name` through the held folder `source_folder` and
    // writes it into a fresh protected folder. Throws nothing: made() tells.
    cleanup_copy(HANDLE source_folder, std::wstring name) : name_(std::move(name)) {
        try {
            folder_.emplace(kiv::make_work_path(L"veltrand_uninstall_%%%%%%%%"));
        } catch (std::exception const& failure) {
            kiv::trace_failure(L"Making the folder of the uninstaller's clean-up copy", failure);
            return;
        }
        kiv::kernel_handle const source = kiv::open_in(source_folder, name_, GENERIC_READ, FILE_SHARE_READ);
        if (!source || !kiv::copy_into(source.get(), folder_->handle(), name_)) return;
        // Held against every change until it runs, and started by the path
        // that the system gives its handle, once that is the one expected.
        file_ = kiv::open_in(folder_->handle(), name_, GENERIC_READ, FILE_SHARE_READ);
        std::wstring const folder_path = kiv::normal_absolute_path(kiv::final_path(folder_->handle()));
        if (!file_ || folder_path.empty()) return;
        std::wstring const expected = folder_path + L"\\" + name_;
        if (equal_paths(kiv::normal_absolute_path(kiv::final_path(file_.get())), expected)) path_ = expected;
    }
    cleanup_copy(cleanup_copy const&) = delete;
    cleanup_copy& operator=(cleanup_copy const&) = delete;

    // Unless it was started, the copy and its folder go again.
    ~cleanup_copy() {
        file_.reset();
        if (!folder_) return;
        if (!started_) {
            if (DWORD const error = kiv::remove_in(folder_->handle(), name_); error != 0)
                kiv::trace_failure(L"Removing the clean-up copy that was not started", L"cannot delete",
                                   folder_->path() + L"\\" + name_,
                                   std::error_code(static_cast<int>(error), std::system_category()));
        }
        folder_->release();
        if (!started_) {
            try {
                kiv::remove_below(std::wstring(parent_of(folder_->path())), folder_->path());
            } catch (std::exception const& failure) {
                kiv::trace_failure(L"Removing the folder of the clean-up copy that was not started", failure);
            }
        }
    }

    bool made() const { return !path_.empty(); }
    std::wstring const& path() const { return path_; }
    void started() { started_ = true; }

private:
    std::wstring name_;
    std::optional<kiv::held_protected_folder> folder_;
    kiv::kernel_handle file_;
    std::wstring path_;
    bool started_ = false;
};

// Starts the copy of the program `name` with the held folders of `chain`,
// handing it exactly those handles and one of this process.
bool start_cleanup_copy(kiv::removal_chain const& chain, std::wstring const& name, int language, bool quiet) {
    cleanup_copy copy(chain.folders.front().get(), name);
    if (!copy.made()) return false;
    std::vector<kiv::kernel_handle> inherited(1);
    // A handle of this process that the copy inherits: it may only wait on it.
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), inherited[0].out(),
                         SYNCHRONIZE, TRUE, 0))
        return false;
    cleanup_order order{reinterpret_cast<std::uintptr_t>(inherited[0].get()), language, quiet, chain.removable, {}};
    for (kiv::kernel_handle const& folder : chain.folders) {
        kiv::kernel_handle& duplicate = inherited.emplace_back();
        if (!DuplicateHandle(GetCurrentProcess(), folder.get(), GetCurrentProcess(), duplicate.out(), 0, TRUE,
                             DUPLICATE_SAME_ACCESS))
            return false;
        order.folders.push_back(reinterpret_cast<std::uintptr_t>(duplicate.get()));
    }
    std::vector<HANDLE> handles;
    for (kiv::kernel_handle const& handle : inherited) handles.push_back(handle.get());
    std::wstring command = quoted_argument(copy.path()) + L" " + cleanup_arguments(order);
    // Only these handles are inherited.
    SIZE_T list_size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
    std::vector<unsigned char> list_memory(list_size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_memory.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &list_size)) return false;
    bool const listed = UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                                  handles.size() * sizeof(HANDLE), nullptr, nullptr);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = list;
    PROCESS_INFORMATION started{};
    // Its current folder holds nothing that it removes.
    std::wstring const current = kiv::system_folder_path();
    bool const ok = listed && CreateProcessW(copy.path().c_str(), command.data(), nullptr, nullptr, TRUE,
                                             EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                             current.empty() ? nullptr : current.c_str(), &startup.StartupInfo,
                                             &started);
    DeleteProcThreadAttributeList(list);
    if (!ok) return false;
    copy.started();
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return true;
}

// Deletes a file of the uninstaller's folder now, or prepares its deletion at
// the next restart where nobody else can change what the name leads to
// (kiv::remove_or_schedule: a running program is moved aside first).
kiv::removal_report remove_now_or_at_restart(std::wstring const& path) {
    return kiv::remove_or_schedule(std::wstring(parent_of(path)), path);
}

}  // namespace

void remove_after_exit(kiv::kernel_handle& folder, std::wstring const& program, std::size_t folder_levels,
                       int language, bool quiet, uninstall_outcome& outcome) {
    std::wstring const own_folder(parent_of(program));
    // The log and its companion (an older installer's log has none) go now:
    // nothing can run this uninstaller again once its entry is gone.
    bool log_removed = true;
    for (std::wstring_view name : {std::wstring_view(kiv::log_format::file_name), kiv::file_sums::file_name}) {
        if (DWORD const error = kiv::remove_in(folder.get(), std::wstring(name)); error != 0) {
            add_failure(outcome, join_path(own_folder, name), error);
            log_removed = false;
        }
    }
    // Without its log the uninstaller stays, to be seen.
    if (!log_removed) return;

    std::vector<std::wstring> const paths = cleanup_folders(program, folder_levels);
    kiv::removal_chain chain;
    if (paths.empty()) chain.folders.push_back(std::move(folder));
    else chain = kiv::take_for_removal(folder, paths);
    for (std::size_t i = chain.removable; i < paths.size(); ++i) outcome.kept.push_back(paths[i]);
    std::wstring const name(file_name_of(program));
    if (!chain.folders.empty() && start_cleanup_copy(chain, name, language, quiet)) {
        outcome.after_exit.push_back(program);
        return;
    }
    // No copy: the program waits for the restart, moved out of its folder by
    // its handle; the folders go now when that leaves them empty.
    kiv::removal_report const report = remove_now_or_at_restart(program);
    switch (report.result) {
    case kiv::removal_result::removed:
    case kiv::removal_result::missing: break;
    case kiv::removal_result::at_restart: outcome.scheduled.push_back(program); break;
    case kiv::removal_result::failed: add_failure(outcome, program, report.error); break;
    }
    remove_folders(chain.folders, chain.removable, paths, outcome);
}

int run_cleanup(cleanup_order const& order) {
    kiv::kernel_handle parent(reinterpret_cast<HANDLE>(order.parent_process));
    std::vector<kiv::kernel_handle> folders;
    for (std::uintptr_t value : order.folders) folders.emplace_back(reinterpret_cast<HANDLE>(value));
    // Only held folders: handles that were inherited as such.
    std::vector<std::wstring> paths;
    for (kiv::kernel_handle const& folder : folders) {
        BY_HANDLE_FILE_INFORMATION information{};
        bool const is_folder = GetFileInformationByHandle(folder.get(), &information) &&
                               (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                               !(information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
        paths.push_back(is_folder ? kiv::normal_absolute_path(kiv::final_path(folder.get())) : std::wstring());
    }
    bool const valid = std::none_of(paths.begin(), paths.end(), [](std::wstring const& path) { return path.empty(); });
    int exit_code = 1;
    if (valid && WaitForSingleObject(parent.get(), INFINITE) == WAIT_OBJECT_0) {
        uninstall_outcome outcome;
        // The copy has the uninstaller's name: the file it deletes.
        std::wstring const name(file_name_of(kiv::module_file_name(nullptr)));
        if (DWORD const error = delete_when_free(folders.front().get(), name); error != 0)
            add_failure(outcome, paths.front() + L"\\" + name, error);
        else
            remove_folders(folders, order.removable, paths, outcome);
        if (!order.quiet && !outcome.failed.empty()) {
            kiv::set_language(order.language);
            message_box(report_text(outcome, final_texts(), product_full_name()), uninstaller_long_title(),
                        MB_OK | MB_ICONWARNING);
        }
        exit_code = outcome.failed.empty() ? 0 : 2;
    }
    folders.clear();
    parent.reset();
    // This copy at the next restart, moved out of its folder by its handle;
    // its folder, empty then, now.
    std::wstring const self = kiv::module_file_name(nullptr);
    if (kiv::removal_report const report = remove_now_or_at_restart(self);
        report.result == kiv::removal_result::failed)
        kiv::trace_failure(L"Removing the clean-up copy", L"cannot delete", self,
                           std::error_code(static_cast<int>(report.error), std::system_category()));
    std::wstring const own_folder(parent_of(self));
    try {
        kiv::remove_below(std::wstring(parent_of(own_folder)), own_folder);
    } catch (std::exception const& failure) {
        kiv::trace_failure(L"Removing the clean-up copy's folder \"" + own_folder + L"\"", failure);
    }
    return exit_code;
}
