#include "undo/interrupted_runs.h"

#include "guarded_files/link_guard.h"
#include "guarded_files/object_handle.h"
#include "guarded_files/work_parent.h"
#include "product/text_ids.h"
#include "product/texts.h"
#include "undo/backup.h"
#include "undo/journal_file.h"
#include "records/same_path.h"
#include "text/path_text.h"
#include "language/current_error_text.h"
#include "winsys/kernel_handle.h"
#include "winsys/registry.h"
#include "winsys/trace.h"

#include <windows.h>

#include <cwchar>
#include <optional>
#include <system_error>

namespace kiv {

namespace {

// One value a run: named after its working folder, holding
// "<process id> <creation time, 16 hexadecimal digits> <folder>" while the
// run may still have to be finished, and "kept <folder>" once a start has
// undone it as far as it could but had to keep its folder.
constexpr wchar_t runs_key_path[] = L"Software\\" LUMENIX_MAKER_NAME L"\\Setup runs";
constexpr std::wstring_view folder_prefix = L"veltrand_{";
constexpr std::wstring_view kept_prefix = L"kept ";

std::uint64_t creation_time(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return std::uint64_t{created.dwHighDateTime} << 32 | created.dwLowDateTime;
}

struct marked_run {
    std::wstring name;  // the value's name: the working folder's name
    DWORD process = 0;
    std::uint64_t started = 0;
    std::wstring folder;
    bool kept = false;  // undone already, its folder kept
};

std::optional<marked_run> parse_mark(std::wstring const& name, std::wstring const& text) {
    marked_run run;
    run.name = name;
    if (text.starts_with(kept_prefix)) {
        run.kept = true;
        run.folder = text.substr(kept_prefix.size());
        return run;
    }
    unsigned long process = 0;
    unsigned long long started = 0;
    int consumed = 0;
    if (std::swscanf(text.c_str(), L"%lu %16llx %n", &process, &started, &consumed) != 2 || consumed <= 0)
        return std::nullopt;
    run.process = static_cast<DWORD>(process);
    run.started = started;
    run.folder = text.substr(static_cast<std::size_t>(consumed));
    return run;
}

// Whether the run's process still runs: the same process (its creation time
// tells a new one that took the number apart), not yet ended.
bool still_running(marked_run const& run) {
    kernel_handle const process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, run.process));
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;  // there, and not ours to ask: let it be
    return creation_time(process.get()) == run.started && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

void remove_mark(std::wstring const& name) {
    try {
        registry_key const key = open_key(registry_root::local_machine, runs_key_path);
        if (!key) return;
        delete_value(key, name);
        if (!is_empty_key(key)) return;
        if (registry_key const maker = open_key(registry_root::local_machine, L"Software\\" LUMENIX_MAKER_NAME)) {
            delete_tree(maker, L"Setup runs");
            if (is_empty_key(maker))
                if (registry_key const software = open_key(registry_root::local_machine, L"Software"))
                    delete_tree(software, L"" LUMENIX_MAKER_NAME);
        }
    } catch (std::system_error const& failure) {
        // Left: the next start finds the run finished.
        trace_failure(L"Removing the mark of the run", failure);
    }
}

// Marks the run as kept, on the disk before the start goes on: a run is
// undone once only, since an installation made after it may have put its
// own files where the run's were. Left as it was when it cannot be written.
void keep_mark(marked_run const& run) {
    try {
        registry_key const key = open_key(registry_root::local_machine, runs_key_path);
        if (!key) return;
        write_string(key, run.name, std::wstring(kept_prefix) + run.folder);
        RegFlushKey(key.get());
    } catch (std::system_error const& failure) {
        trace_failure(L"Marking the interrupted run \"" + run.name + L"\" as kept", failure);
    }
}

// The working folder of a mark: a folder of the run's own name directly in
// the parent of the working folders, which only administrators can change.
bool plausible_folder(marked_run const& run) {
    std::error_code ec;
    std::wstring const parent = work_parent_folder(own_work_parent_name, ec);
    return !ec && run.name.starts_with(folder_prefix) && run.name.find_first_of(L"\\/") == std::wstring::npos &&
           same_path(std::wstring(parent_of(run.folder)), parent) && file_name_of(run.folder) == run.name;
}

// Finishes one run; the lines to report.
std::vector<std::wstring> finish(marked_run const& run) {
    std::wstring const unreadable = format_text(load_text(text_interrupted_run_unreadable), run.folder);
    if (!plausible_folder(run)) return {unreadable};
    // Held without delete sharing while it is read and acted on.
    kernel_handle folder = open_as_itself(run.folder, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (!folder) {
        if (!is_missing_error(GetLastError())) return {unreadable};
        // A run removes its folder only once it has ended (completed or
        // undone), just before its mark.
        remove_mark(run.name);
        return {};
    }
    if (is_link(folder.get())) return {unreadable};
    // Undone by an earlier start, which found something it could not undo
    // or read: the folder stays until an administrator has looked at it.
    if (run.kept) return {unreadable};
    std::optional<std::string> const bytes = read_journal_file(folder.get());
    journal_contents const journal = bytes ? read_journal(*bytes) : journal_contents{};
    if (!journal.trusted) return {unreadable};

    // Only a journal read to its end, and undone whole, lets the folder and
    // the mark go: after a torn end (a stop, or a file that lost its tail)
    // the folder may hold the backups of changes the journal no longer
    // names, and it holds the originals that could not be put back.
    // (A journal that says "done" has no torn end: nothing follows "done".)
    std::vector<std::wstring> lines;
    bool whole = !journal.torn_end;
    if (!journal.done) {
        auto const failures = undo_journal(journal.entries);
        whole = whole && failures.empty();
        lines.push_back(journal.torn_end ? unreadable : load_text(text_interrupted_run_undone));
        for (auto& line : undo_failure_lines(failures)) lines.push_back(std::move(line));
    }
    if (!whole) {
        keep_mark(run);
        return lines;
    }
    folder.reset();
    remove_tree_below(std::wstring(parent_of(run.folder)), run.folder);
    remove_mark(run.name);
    return lines;
}

}  // namespace

std::vector<std::wstring> undo_failure_lines(std::vector<uninstall_log::undo_failure> const& failures) {
    std::vector<std::wstring> lines;
    for (auto const& failure : failures) {
        std::wstring const reason = error_text(static_cast<std::uint32_t>(
            failure.error.category() == std::system_category()
                ? failure.error.value()
                : windows_error_from_generic(failure.error.value()).value_or(E_FAIL)));
        lines.push_back(format_text(load_text(text_not_undone), failure.name, reason));
        if (!failure.backup.empty())
            lines.push_back(format_text(load_text(text_original_kept), failure.name, failure.backup));
    }
    return lines;
}

run_marker::run_marker(std::wstring const& work_folder) : name_(file_name_of(work_folder)) {
    wchar_t head[40];
    std::swprintf(head, std::size(head), L"%lu %016llx ", static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<unsigned long long>(creation_time(GetCurrentProcess())));
    registry_key const key = create_key(registry_root::local_machine, runs_key_path);
    write_string(key, name_, head + work_folder);
    // On the disk before the run changes anything.
    RegFlushKey(key.get());
}

void run_marker::remove() { remove_mark(name_); }

std::vector<std::wstring> finish_interrupted_runs() {
    std::vector<marked_run> runs;
    try {
        registry_key const key = open_key(registry_root::local_machine, runs_key_path);
        if (!key) return {};
        for (DWORD index = 0;; ++index) {
            wchar_t name[256];
            DWORD length = static_cast<DWORD>(std::size(name));
            if (RegEnumValueW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            std::wstring text;
            if (!read_string(key, name, text)) continue;
            if (auto run = parse_mark(name, text)) runs.push_back(std::move(*run));
        }
    } catch (std::system_error const& failure) {
        trace_failure(L"Reading the marks of interrupted runs", failure);
        return {};
    }
    std::vector<std::wstring> lines;
    for (auto const& run : runs) {
        if (!run.kept && still_running(run)) continue;
        for (auto& line : finish(run)) lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace kiv
