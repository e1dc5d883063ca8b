/*
 * Shows a small fixed-size window with a status line and a progress bar. The constructor registers
 * the class, creates the frame and its children and shows the result; the setters then send
 * messages to those children. There is no message loop here, so the running work has to call
 * pump_messages between its steps.
 */
#include "ui/passive_window.h"

#include "product/texts.h"
#include "ui/dlg_install.h"
#include "window_kit/dpi.h"

#include <commctrl.h>

#include <system_error>

namespace {

constexpr wchar_t class_name[] = L"Lumenix.PassiveSetup";

// The close box and Alt+F4 do nothing: a passive run is not cancelled.
LRESULT CALLBACK passive_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // DefWindowProcW would answer WM_CLOSE by destroying the window.
    if (message == WM_CLOSE) return 0;
    return DefWindowProcW(window, message, wparam, lparam);
}

ATOM register_class() {
    // Registered on the first call; later windows reuse the atom. A failed registration is
    // remembered too, as 0.
    static ATOM const atom = [] {
        WNDCLASSEXW window_class{sizeof(WNDCLASSEXW)};
        window_class.lpfnWndProc = passive_procedure;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.hCursor = LoadCursorW(nullptr, IDC_WAIT);
        window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        window_class.lpszClassName = class_name;
        return RegisterClassExW(&window_class);
    }();
    return atom;
}

// Call this directly after the function that failed, since another call in between may replace the
// last error.
[[noreturn]] void throw_last_error() {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "passive window");
}

}  // namespace

passive_window::passive_window() {
    if (!register_class()) throw_last_error();
    UINT const dpi = kiv::window_dpi(nullptr);
    // Sizes are written for 96 dpi; at 144 dpi the width 420 becomes 630.
    auto scaled = [dpi](int value) { return MulDiv(value, static_cast<int>(dpi), 96); };
    RECT frame{0, 0, scaled(420), scaled(82)};
    DWORD const style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    // Turns the wanted client area into the outer size. Left and top become negative, so width and
    // height are differences, not right and bottom.
    AdjustWindowRectEx(&frame, style, FALSE, WS_EX_APPWINDOW);
    int const width = frame.right - frame.left;
    int const height = frame.bottom - frame.top;
    window_ = CreateWindowExW(WS_EX_APPWINDOW, class_name, installer_long_title().c_str(), style,
                              (GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 2,
                              width, height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window_) throw_last_error();
    NONCLIENTMETRICSW metrics{sizeof(NONCLIENTMETRICSW)};
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        font_.reset(CreateFontIndirectW(&metrics.lfMessageFont));
    status_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX,
                              scaled(12), scaled(14), scaled(396), scaled(20), window_, nullptr, nullptr, nullptr);
    progress_ = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, scaled(12), scaled(44),
                                scaled(396), scaled(18), window_, nullptr, nullptr, nullptr);
    // WM_SETFONT does not pass ownership: font_ must keep the font for as long as the control uses
    // it.
    if (font_ && status_) SendMessageW(status_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
}

passive_window::~passive_window() {
    // Runs before the members are destroyed, so the status line is gone by the time font_ goes.
    // The children are destroyed with their parent.
    if (window_) DestroyWindow(window_);
}

void passive_window::set_status(std::wstring const& text) {
    SetWindowTextW(status_, text.c_str());
    UpdateWindow(window_);
}

void passive_window::show_progress() {
    // With the range 0 to 100, set_progress can pass a percentage on as the position.
    SendMessageW(progress_, PBM_SETRANGE32, 0, 100);
    SendMessageW(progress_, PBM_SETPOS, 0, 0);
}

void passive_window::set_progress(int percent) { SendMessageW(progress_, PBM_SETPOS, static_cast<WPARAM>(percent), 0); }

// Without the `::` the name would find this member, which takes no argument.
void passive_window::pump_messages() { ::pump_messages(nullptr); }
