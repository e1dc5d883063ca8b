// A whole installation without the wizard, timed, for scripts/bench-install.sh.
//   install_bench install PAYLOAD FOLDER [AHEAD] the installation procedure
//                                               (without the journal of its
//                                               changes when the environment
//                                               has LUMENIX_BENCH_NO_JOURNAL)
//                                               into FOLDER; with AHEAD, the
//                                               click on Install comes AHEAD
//                                               seconds after the start, as
//                                               for a user who reads the
//                                               pages (the verification runs
//                                               meanwhile); without, at once
//   install_bench limit PAYLOAD BYTES SCRATCH   the design's limit: two
//                                               decompressions of the payload
//                                               and one write of its BYTES
//                                               decompressed bytes
// The payload file is mapped into memory and read in place, as the setup
// program reads its resource in its mapped image (so a payload of any size
// costs address space, not heap). Times are taken inside the process, so the
// start of a program under Wine is not in them. The page of the installation
// is a hidden window with the install page's log box and progress bar,
// driven as the install page drives them; the time spent in each page
// operation is printed apart.
#include "install/install_session.h"
#include "install/installation.h"
#include "install/installation_page.h"
#include "payload/payload.h"
#include "product/languages.h"
#include "guarded_files/binary_file.h"
#include "guarded_files/link_guard.h"
#include "winsys/file_system.h"
#include "winsys/common_controls.h"
#include "winsys/kernel_handle.h"
#include "language/language.h"
#include "winsys/scoped_seam.h"
#include "stopwatch.h"

#include <windows.h>

#include <commctrl.h>
#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Adds the time of its scope to a sum.
class timed_scope {
public:
    explicit timed_scope(double& sum) : sum_(sum) {}
    ~timed_scope() { sum_ += watch_.seconds(); }
    timed_scope(timed_scope const&) = delete;
    timed_scope& operator=(timed_scope const&) = delete;

private:
    double& sum_;
    stopwatch watch_;
};

class timed_page : public installation_page {
public:
    timed_page() {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
        kiv::init_common_controls(controls);
        window_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        status_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 400, 20, window_, nullptr,
                                  nullptr, nullptr);
        log_ = CreateWindowExW(0, L"EDIT", L"",
                               WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0,
                               20, 400, 240, window_, nullptr, nullptr, nullptr);
        SendMessageW(log_, EM_SETLIMITTEXT, 0, 0);
        progress_ = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD, 0, 270, 400, 20, window_, nullptr, nullptr,
                                    nullptr);
    }
    ~timed_page() override { DestroyWindow(window_); }
    timed_page(timed_page const&) = delete;
    timed_page& operator=(timed_page const&) = delete;

    void set_status(std::wstring const& text) override {
        timed_scope timing(status_time);
        SetWindowTextW(status_, text.c_str());
    }
    void append_log(std::wstring const& text) override {
        timed_scope timing(log_time);
        ++log_calls;
        SendMessageW(log_, EM_SETSEL, 0x7FFFFFFF, -1);
        SendMessageW(log_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
        SendMessageW(log_, EM_LINESCROLL, 0, 1);
    }
    void show_progress() override {
        shown_percent_ = 0;
        SendMessageW(progress_, PBM_SETPOS, 0, 0);
        ShowWindow(progress_, SW_SHOW);
    }
    // As the install page: the bar is told only when its position changes.
    void set_progress(int percent) override {
        timed_scope timing(progress_time);
        ++progress_calls;
        if (percent == shown_percent_) return;
        shown_percent_ = percent;
        SendMessageW(progress_, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
    }
    void pump_messages() override {
        timed_scope timing(pump_time);
        ++pump_calls;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(message.wParam));
                break;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    HWND window() const override { return window_; }

    void forget_times() {
        status_time = log_time = progress_time = pump_time = 0;
        log_calls = progress_calls = pump_calls = 0;
    }

    double status_time = 0, log_time = 0, progress_time = 0, pump_time = 0;
    long log_calls = 0, progress_calls = 0, pump_calls = 0;

private:
    HWND window_, status_, log_, progress_;
    int shown_percent_ = 0;
};

// A read-only view of a whole file.
class mapped_file {
public:
    explicit mapped_file(wchar_t const* path) {
        kiv::kernel_handle const file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        LARGE_INTEGER size{};
        if (!file || !GetFileSizeEx(file.get(), &size)) return;
        kiv::kernel_handle const mapping(CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
        if (!mapping) return;
        view_ = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0);
        if (view_) size_ = static_cast<std::size_t>(size.QuadPart);
    }
    ~mapped_file() {
        if (view_) UnmapViewOfFile(view_);
    }
    mapped_file(mapped_file const&) = delete;
    mapped_file& operator=(mapped_file const&) = delete;

    std::string_view bytes() const { return {static_cast<char const*>(view_), size_}; }

private:
    void* view_ = nullptr;
    std::size_t size_ = 0;
};

// Lets messages through for `seconds`, as the wizard does while the user reads.
void read_pages(timed_page& page, double seconds) {
    stopwatch watch;
    while (watch.seconds() < seconds) {
        page.pump_messages();
        Sleep(15);
    }
}

int install(std::string_view payload, wchar_t const* folder, double ahead) {
    kiv::scoped_seam const substitute(substitute_installation_payload, payload);
    install_session& session = get_session();
    session.setup_mutex.try_lock();
    kiv::set_language(english_index);
    session.install_folder = folder;
    session.shortcut_folder = std::wstring(folder) + L"\\Menu";
    session.start_menu_shortcut = false;
    session.desktop_shortcut = false;
    // The benchmark's own switch: the same run without the journal of its
    // changes, to print what the journal costs.
    bool const journal = !_wgetenv(L"LUMENIX_BENCH_NO_JOURNAL");
    kiv::scoped_seam const journals(keep_run_journals, journal);
    timed_page page;
    if (ahead > 0) {
        start_payload_verification();
        read_pages(page, ahead);
        page.forget_times();  // only the installation's own count
    }
    stopwatch watch;
    bool const installed = run_installation(page, get_session());
    double const total = watch.seconds();
    std::wprintf(L"installation: %.3f s, %ls, clicked %.0f s after the start, %ls\n", total,
                 installed ? L"succeeded" : L"failed", ahead, journal ? L"with its journal" : L"without a journal");
    std::wprintf(L"  log box:      %.3f s (%ld lines)\n", page.log_time, page.log_calls);
    std::wprintf(L"  progress bar: %.3f s (%ld positions)\n", page.progress_time, page.progress_calls);
    std::wprintf(L"  message pump: %.3f s (%ld pumps)\n", page.pump_time, page.pump_calls);
    std::wprintf(L"  status line:  %.3f s\n", page.status_time);
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    if (K32GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory))
        std::wprintf(L"  peak private memory: %lu kB, peak working set: %lu kB\n",
                     static_cast<unsigned long>(memory.PeakPagefileUsage / 1024),
                     static_cast<unsigned long>(memory.PeakWorkingSetSize / 1024));
    return installed ? 0 : 1;
}

// `bytes`: the size of the decompressed payload, what one pass writes.
int limit(std::string_view bytes_of_payload, std::uint64_t bytes, wchar_t const* scratch_file) {
    double decompress = 1e9;
    for (int pass = 0; pass < 2; ++pass) {
        memory_istream payload(bytes_of_payload.data(), bytes_of_payload.size());
        stopwatch watch;
        if (!verify_payload(payload)) {
            std::fwprintf(stderr, L"error: the program carries no sound payload\n");
            return 1;
        }
        decompress = std::min(decompress, watch.seconds());
    }
    std::vector<char> block(65536, 'x');
    stopwatch watch;
    {
        std::ofstream out(scratch_file, std::ios::binary | std::ios::trunc);
        for (std::uint64_t written = 0; written < bytes; written += block.size())
            out.write(block.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(block.size(), bytes - written)));
    }
    double const write = watch.seconds();
    // The installation's own ways of doing the same I/O, for the breakdown:
    // writes of one decompressed block (4096 bytes) at a time, and the
    // read-back of the written file for its CRC.
    watch = stopwatch();
    {
        std::wstring const scratch = kiv::full_path_name(scratch_file);
        std::wstring const scratch_folder = kiv::parent_and_name(scratch).first;
        kiv::folder_chain const folders(scratch_folder, scratch_folder);
        kiv::file_writer out(folders, scratch);
        for (std::uint64_t written = 0; written < bytes; written += 4096)
            out.write(block.data(), static_cast<std::size_t>(std::min<std::uint64_t>(4096, bytes - written)));
        out.close();
    }
    double const block_write = watch.seconds();
    watch = stopwatch();
    std::uint32_t const crc = file_crc32(scratch_file);
    double const read_back = watch.seconds();
    DeleteFileW(scratch_file);
    std::wprintf(L"decompression: %.3f s (one pass, best of two)\n", decompress);
    std::wprintf(L"write of %llu bytes: %.3f s\n", static_cast<unsigned long long>(bytes), write);
    std::wprintf(L"limit: %.3f s\n", 2 * decompress + write);
    std::wprintf(L"  (the installation's ways) writes of 4096 bytes: %.3f s; read-back CRC: %.3f s (%08X)\n",
                 block_write, read_back, crc);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring const command = argc > 2 ? argv[1] : L"";
    if ((command == L"install" && (argc == 4 || argc == 5)) || (command == L"limit" && argc == 5)) {
        mapped_file const payload(argv[2]);
        if (payload.bytes().empty()) {
            std::fwprintf(stderr, L"error: cannot map %ls (system:%lu)\n", argv[2], GetLastError());
            return 1;
        }
        if (command == L"install")
            return install(payload.bytes(), argv[3], argc == 5 ? std::wcstod(argv[4], nullptr) : 0.0);
        return limit(payload.bytes(), std::wcstoull(argv[3], nullptr, 10), argv[4]);
    }
    std::fwprintf(stderr, L"usage: install_bench install PAYLOAD FOLDER [AHEAD_SECONDS] | limit PAYLOAD BYTES SCRATCH_FILE\n");
    return 2;
}
