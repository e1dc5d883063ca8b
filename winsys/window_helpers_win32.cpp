/*
 * Supplies the Windows side of the window helpers. display_monitors answers the layout queries
 * from the display API, and the RECT overload of fit_to_monitors converts, runs the shared
 * algorithm over it and converts back. The rest finds owners, reads text and positions, and moves
 * windows.
 */
#include "winsys/window_helpers.h"

#include <utility>

namespace {

// Null until set_app_icon is called; it is not destroyed here.
HICON application_icon = nullptr;

screen_rect from_rect(RECT const& r) { return {r.left, r.top, r.right, r.bottom}; }
RECT to_rect(screen_rect const& r) { return {r.left, r.top, r.right, r.bottom}; }

std::optional<monitor_area> monitor_information(HMONITOR monitor) {
    MONITORINFO info{};
    // GetMonitorInfoW fails unless the size is filled in first.
    info.cbSize = sizeof info;
    if (!monitor || !GetMonitorInfoW(monitor, &info)) return std::nullopt;
    return monitor_area{from_rect(info.rcMonitor), from_rect(info.rcWork)};
}

// The enumeration runs without a device context, so `monitor` is the full monitor rectangle, not
// the part inside the clip.
BOOL CALLBACK collect_monitor(HMONITOR, HDC, RECT* monitor, LPARAM rects) {
    reinterpret_cast<std::vector<screen_rect>*>(rects)->push_back(from_rect(*monitor));
    return TRUE;
}

class display_monitors final : public monitor_layout {
public:
    std::optional<monitor_area> nearest_to_point(long x, long y) const override {
        return monitor_information(MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST));
    }
    std::optional<monitor_area> nearest_to_rect(screen_rect const& rect) const override {
        RECT const r = to_rect(rect);
        return monitor_information(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST));
    }
    std::optional<std::vector<screen_rect>> monitors_meeting(screen_rect const& rect) const override {
        RECT const clip = to_rect(rect);
        std::vector<screen_rect> rects;
        // An empty list is a valid answer (no monitor meets the rectangle) and differs from
        // nullopt, a failed enumeration.
        if (!EnumDisplayMonitors(nullptr, &clip, collect_monitor, reinterpret_cast<LPARAM>(&rects)))
            return std::nullopt;
        return rects;
    }
};

BOOL CALLBACK first_captioned_window(HWND window, LPARAM found) {
    // WS_CAPTION consists of two style bits, so both must be set; a window with a mere border has
    // only one of them.
    if ((GetWindowLongW(window, GWL_STYLE) & WS_CAPTION) != WS_CAPTION) return TRUE;
    *reinterpret_cast<HWND*>(found) = GetAncestor(window, GA_ROOTOWNER);
    // Stops at the first match. EnumThreadWindows then returns FALSE as well, so its caller goes
    // by the handle, not by that result.
    return FALSE;
}

}  // namespace

void set_app_icon(HICON icon) { application_icon = icon; }

HICON app_icon() { return application_icon; }

HWND find_owner_window() {
    // Null when the active window belongs to another thread. It then stays null unless the
    // enumeration finds a captioned window.
    HWND window = GetActiveWindow();
    if (window)
        window = GetAncestor(window, GA_ROOTOWNER);
    else
        EnumThreadWindows(GetCurrentThreadId(), first_captioned_window, reinterpret_cast<LPARAM>(&window));
    // With a dialog open over the owner, this picks the dialog, so that a message box belongs to
    // the topmost one.
    return window ? GetLastActivePopup(window) : nullptr;
}

RECT window_rect_in_parent(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    // SetWindowPos takes a child's position in its parent's client coordinates, so move_window can
    // compare this result with its arguments directly. The RECT is mapped as two points.
    if (GetWindowLongW(window, GWL_STYLE) & WS_CHILD)
        MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

BOOL move_window(HWND window, int left, int top, int right, int bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    RECT const current = window_rect_in_parent(window);
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
    if (current.left == left && current.top == top) flags |= SWP_NOMOVE;
    // Moving 0,0,100,50 to 10,0,110,50 keeps the size at 100 by 50, so only the position changes.
    // On a new size the old client pixels are discarded and the window is painted afresh.
    if (current.right - current.left == right - left && current.bottom - current.top == bottom - top)
        flags |= SWP_NOSIZE;
    else
        flags |= SWP_NOCOPYBITS;
    return SetWindowPos(window, nullptr, left, top, right - left, bottom - top, flags);
}

void fit_to_monitors(RECT& rect, int percent) {
    screen_rect fitted = from_rect(rect);
    fit_to_monitors(fitted, percent, display_monitors());
    rect = to_rect(fitted);
}

std::wstring window_text(HWND window) {
    // One more for the terminating null, which GetWindowTextW counts in the buffer size. The
    // length is only an upper bound, so the text is then cut to what was copied.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}
