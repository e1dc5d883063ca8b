#include "setup_wizard.h"

#include "support/process_windows.h"
#include "support/screenshot.h"
#include "support/test_paths.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr DWORD start_time_limit_ms = 90000;

BOOL CALLBACK collect_window(HWND window, LPARAM found) {
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    return TRUE;
}

// The top-level windows of this thread's desktop.
std::vector<HWND> desktop_windows(HDESK) {
    std::vector<HWND> windows;
    EnumWindows(collect_window, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

bool is_dialog(HWND window) {
    wchar_t class_name[16] = {};
    GetClassNameW(window, class_name, 16);
    return std::wstring(class_name) == L"#32770" && IsWindowVisible(window);
}

std::vector<HWND> page_windows(HWND frame) {
    std::vector<HWND> pages;
    for (HWND child = GetWindow(frame, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t class_name[16] = {};
        GetClassNameW(child, class_name, 16);
        if (std::wstring(class_name) == L"#32770") pages.push_back(child);
    }
    return pages;
}

int page_template(HWND page) {
    if (GetDlgItem(page, IDC_LANGUAGE_LIST)) return IDD_START;
    if (GetDlgItem(page, IDC_QUICK)) return IDD_MODE;
    if (GetDlgItem(page, IDC_FOLDER)) return IDD_OPTIONS;
    if (GetDlgItem(page, IDC_LOG)) return IDD_INSTALL;
    if (GetDlgItem(page, IDC_RESULT)) return IDD_END;
    return 0;
}

}  // namespace

setup_wizard::setup_wizard(std::wstring const& desktop_name, std::wstring const& program,
                           std::wstring const& arguments)
    : desktop_name_(desktop_name) {
    // A desktop of its own, which Wine shows as a virtual desktop of the
    // size configured for its name (its windows then have frames). This
    // thread joins it (it has no window of its own) to see the wizard's
    // windows and read the screen that shows them.
    std::wstring const size = L"1024x768";
    RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\Explorer\\Desktops", desktop_name.c_str(), REG_SZ,
                    size.c_str(), static_cast<DWORD>((size.size() + 1) * sizeof(wchar_t)));
    original_desktop_ = GetThreadDesktop(GetCurrentThreadId());
    desktop_ = CreateDesktopW(desktop_name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    if (!desktop_ || !SetThreadDesktop(desktop_)) {
        ADD_FAILURE() << "no desktop of its own: error " << GetLastError();
        return;
    }
    std::wstring command = L"\"" + (program.empty() ? setup_program_path() : program) + L"\"";
    if (!arguments.empty()) command += L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.lpDesktop = desktop_name_.data();
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return;
    CloseHandle(started.hThread);
    setup_process_ = kiv::kernel_handle(started.hProcess);
    // The wizard, or a message box that start-up shows before it.
    wait_until([&] { return (frame_ = find_frame()) != nullptr || start_up_box(); }, start_time_limit_ms);
}

HWND setup_wizard::start_up_box() const {
    for (HWND window : desktop_windows(desktop_))
        if (is_dialog(window) && !GetWindow(window, GW_OWNER) && GetDlgItem(window, 0xFFFF)) return window;
    return nullptr;
}

bool setup_wizard::wait_for_wizard() {
    return frame_ || wait_until([&] { return (frame_ = find_frame()) != nullptr; }, start_time_limit_ms);
}

setup_wizard::~setup_wizard() {
    if (setup_process_ && WaitForSingleObject(setup_process_.get(), 0) == WAIT_TIMEOUT)
        TerminateProcess(setup_process_.get(), 1);
    if (desktop_) {
        SetThreadDesktop(original_desktop_);
        CloseDesktop(desktop_);
    }
}

// The wizard: the dialog of the desktop with the frame's Back button and
// size grip.
HWND setup_wizard::find_frame() const {
    for (HWND window : desktop_windows(desktop_))
        if (is_dialog(window) && GetDlgItem(window, IDC_BACK) && GetDlgItem(window, IDC_SIZE_GRIP)) return window;
    return nullptr;
}

HWND setup_wizard::page() const {
    for (HWND page : page_windows(frame_))
        if (IsWindowVisible(page)) return page;
    return nullptr;
}

HWND setup_wizard::page_window(int wanted) const {
    for (HWND page : page_windows(frame_))
        if (page_template(page) == wanted) return page;
    return nullptr;
}

int setup_wizard::page_shown() const {
    HWND const shown = page();
    return shown ? page_template(shown) : 0;
}

std::wstring control_text(HWND window) {
    wchar_t buffer[4096] = {};
    DWORD_PTR copied = 0;
    if (!window || !SendMessageTimeoutW(window, WM_GETTEXT, std::size(buffer), reinterpret_cast<LPARAM>(buffer),
                                        SMTO_NORMAL, 30000, &copied))
        return {};
    return std::wstring(buffer, copied);
}

std::wstring setup_wizard::frame_text(int id) const { return control_text(id ? GetDlgItem(frame_, id) : frame_); }

std::wstring setup_wizard::page_text(int id) const { return control_text(GetDlgItem(page(), id)); }

bool setup_wizard::frame_button_enabled(int id) const { return IsWindowEnabled(GetDlgItem(frame_, id)) != FALSE; }

HWND setup_wizard::page_item(int id) const { return GetDlgItem(page(), id); }

void setup_wizard::click(int id) {
    SendMessageTimeoutW(frame_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(frame_, id)),
                        SMTO_NORMAL, 30000, nullptr);
}

void setup_wizard::click_then_look(int id) {
    press_button(frame_, id);
}

std::wstring setup_wizard::install(DWORD wait_ms) {
    std::wstring const before = page_text(IDC_STATUS);
    // Posted: the button's handler runs the whole installation.
    click_then_look(IDOK);
    // The buttons are disabled before the status line first changes and
    // enabled again after its last change: a changed status read before an
    // enabled Exit button is the end of the run (the page answers while the
    // installation pumps its messages, so the order of the two reads counts).
    wait_until(
        [&] {
            bool const changed = page_text(IDC_STATUS) != before;
            return changed && frame_button_enabled(IDCANCEL);
        },
        wait_ms);
    return page_text(IDC_STATUS);
}

void setup_wizard::click_page_button(int id) {
    SendMessageTimeoutW(page_item(id), BM_CLICK, 0, 0, SMTO_NORMAL, 30000, nullptr);
}

void setup_wizard::type_into(int id, std::wstring const& text) {
    HWND const edit = page_item(id);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, WM_CHAR, VK_BACK, 1);
    for (wchar_t c : text) SendMessageW(edit, WM_CHAR, c, 1);
}

void setup_wizard::press_in_language_list(WPARAM key) {
    HWND const list = page_item(IDC_LANGUAGE_LIST);
    auto const combo = reinterpret_cast<HWND>(SendMessageW(list, CBEM_GETCOMBOCONTROL, 0, 0));
    // Posted, as the keyboard's keys are: the wizard's message loop hands
    // them to the dialog manager first (Enter becomes the frame's command).
    PostMessageW(combo, WM_KEYDOWN, key, 1);
    PostMessageW(combo, WM_KEYUP, key, 0xC0000001);
    SendMessageTimeoutW(frame_, WM_NULL, 0, 0, SMTO_NORMAL, 30000, nullptr);
}

void setup_wizard::choose_language_at(int position) {
    HWND const list = page_item(IDC_LANGUAGE_LIST);
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
    // What the list tells its page after a click in the open list: it
    // closes, then reports the changed selection. Posted, since the page may
    // answer with a message box.
    PostMessageW(page(), WM_COMMAND, MAKEWPARAM(IDC_LANGUAGE_LIST, CBN_CLOSEUP), reinterpret_cast<LPARAM>(list));
    PostMessageW(page(), WM_COMMAND, MAKEWPARAM(IDC_LANGUAGE_LIST, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

int setup_wizard::language_list_selection() const {
    return static_cast<int>(SendMessageW(page_item(IDC_LANGUAGE_LIST), CB_GETCURSEL, 0, 0));
}

HWND setup_wizard::wait_for_message_box(DWORD wait_ms) const {
    HWND box = wait_for_owned_dialog(wait_ms);
    return box && GetDlgItem(box, 0xFFFF) ? box : nullptr;
}

HWND setup_wizard::wait_for_owned_dialog(DWORD wait_ms) const {
    HWND owned = nullptr;
    wait_until(
        [&] {
            for (HWND window : desktop_windows(desktop_))
                if (window != frame_ && is_dialog(window) && GetWindow(window, GW_OWNER) == frame_)
                    return (owned = window) != nullptr;
            return false;
        },
        wait_ms);
    return owned;
}

void setup_wizard::answer(HWND box, int button) {
    press_button(box, button);
    wait_until([&] { return !IsWindow(box); });
    // The wizard goes on with what follows the box before it is looked at.
    if (IsWindow(frame_)) SendMessageTimeoutW(frame_, WM_NULL, 0, 0, SMTO_NORMAL, 30000, nullptr);
}

bool setup_wizard::wait_until(std::function<bool()> const& done, DWORD wait_ms) {
    ULONGLONG const deadline = GetTickCount64() + wait_ms;
    for (;;) {
        if (done()) return true;
        if (GetTickCount64() > deadline) return false;
        Sleep(100);
    }
}

long setup_wizard::wait_for_exit(DWORD wait_ms) {
    if (!setup_process_ || WaitForSingleObject(setup_process_.get(), wait_ms) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(setup_process_.get(), &code);
    return static_cast<long>(code);
}

bool setup_wizard::screenshot(std::wstring const& name, HWND window) const {
    HWND const shown = window ? window : frame_;
    // Let the window finish painting before the screen is read.
    SendMessageTimeoutW(shown, WM_NULL, 0, 0, SMTO_NORMAL, 30000, nullptr);
    Sleep(300);
    return save_screenshot(shown, name);
}
