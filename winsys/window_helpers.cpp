/*
 * Moves a rectangle in two stages: its corner goes to the nearest monitor, then, if too little of
 * it shows, the whole goes towards a work area. Monitors are known only through monitor_layout.
 * When a query has no answer, the rectangle stays as the steps so far left it.
 */
#include "winsys/window_helpers.h"

#include <algorithm>

namespace {

void offset(screen_rect& rect, long dx, long dy) {
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
}

long long intersection_area(screen_rect const& a, screen_rect const& b) {
    long long const width = std::min(a.right, b.right) - std::max(a.left, b.left);
    long long const height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    // Both sides are tested because two negative ones would multiply to a positive area.
    return width > 0 && height > 0 ? width * height : 0;
}

}  // namespace

void fit_to_monitors(screen_rect& rect, int percent, monitor_layout const& monitors) {
    auto const corner_monitor = monitors.nearest_to_point(rect.left, rect.top);
    if (!corner_monitor) return;
    screen_rect const& m = corner_monitor->monitor;
    bool const corner_inside = rect.left >= m.left && rect.left < m.right && rect.top >= m.top && rect.top < m.bottom;
    if (!corner_inside) {
        long const dx = rect.left < m.left ? m.left - rect.left : rect.left >= m.right ? m.right - rect.left : 0;
        long const dy = rect.top < m.top ? m.top - rect.top : rect.top >= m.bottom ? m.bottom - rect.top : 0;
        offset(rect, dx, dy);
    }

    auto const meeting = monitors.monitors_meeting(rect);
    if (!meeting) return;
    long long visible = 0;
    for (screen_rect const& monitor : *meeting) visible += intersection_area(rect, monitor);
    long long const width = rect.right - rect.left;
    long long const height = rect.bottom - rect.top;
    // At 50 percent, a 200 by 100 rectangle needs 10000 visible units to stay where it is.
    if (visible >= width * height * percent / 100) return;

    auto const nearest = monitors.nearest_to_rect(rect);
    if (!nearest) return;
    screen_rect const& work = nearest->work;
    // Right goes before left, and bottom before top, so that an oversized rectangle keeps its
    // top-left corner in view: with a work area of 0 to 1000, 100 to 1300 becomes -200 to 1000,
    // then 0 to 1200.
    if (rect.right > work.right) offset(rect, work.right - rect.right, 0);
    if (rect.left < work.left) offset(rect, work.left - rect.left, 0);
    if (rect.bottom > work.bottom) offset(rect, 0, work.bottom - rect.bottom);
    if (rect.top < work.top) offset(rect, 0, work.top - rect.top);
}
