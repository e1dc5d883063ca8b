// Window helpers: the application icon, the owner of message boxes, moving a
// window with the least effort and keeping a rectangle on the monitors.
#pragma once

#include <optional>
#include <string>
#include <vector>

// A rectangle in screen coordinates, as Windows' RECT (right and bottom
// exclusive).
struct screen_rect {
    long left = 0;
    long top = 0;
    long right = 0;
    long bottom = 0;

    friend bool operator==(screen_rect const&, screen_rect const&) = default;
};

// One display monitor: its full rectangle and its work area (without the
// task bar).
struct monitor_area {
    screen_rect monitor;
    screen_rect work;
};

// What keeping a rectangle on the monitors asks of the display.
class monitor_layout {
public:
    virtual ~monitor_layout() = default;
    // The monitor nearest to a point, or to a rectangle; none when its
    // information cannot be read.
    virtual std::optional<monitor_area> nearest_to_point(long x, long y) const = 0;
    virtual std::optional<monitor_area> nearest_to_rect(screen_rect const& rect) const = 0;
    // The rectangles of the monitors that meet `rect`; none when they cannot
    // be listed.
    virtual std::optional<std::vector<screen_rect>> monitors_meeting(screen_rect const& rect) const = 0;
};

// Moves `rect` (never resizing it) so that its top-left corner is on a
// monitor and, unless at least `percent` percent of it is visible on the
// monitors, into the work area of the monitor nearest to it.
void fit_to_monitors(screen_rect& rect, int percent, monitor_layout const& monitors);

#ifdef _WIN32
#include <windows.h>

// The application icon that the entry point loads; the main frame shows it.
// Borrowed: the entry point destroys it at the end.
void set_app_icon(HICON icon);
HICON app_icon();

// The window that message boxes belong to: the root owner of the active
// window, else of the first captioned window of this thread, as its last
// active popup; null when the thread has none.
HWND find_owner_window();

// The window's text (a control's, or a window's caption).
std::wstring window_text(HWND window);

// The window's rectangle in screen coordinates, or in its parent's client
// coordinates for a child window.
RECT window_rect_in_parent(HWND window);

// SetWindowPos to the given edges (swapped when reversed), asking Windows to
// move or size only what changes.
BOOL move_window(HWND window, int left, int top, int right, int bottom);

// fit_to_monitors over the display monitors of this machine.
void fit_to_monitors(RECT& rect, int percent);
#endif
