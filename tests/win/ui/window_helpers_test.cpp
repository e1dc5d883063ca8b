// Owner windows, moving windows and keeping rectangles on this display.
#include "support/window_holder.h"
#include "winsys/window_helpers.h"

#include <gtest/gtest.h>

namespace {

// The window is 300 by 200 including its frame. With WS_CHILD, `parent` is the parent and x and y
// count from its client area; without it, `parent` would be the owner.
HWND make_window(DWORD style, HWND parent = nullptr, int x = 100, int y = 100) {
    return CreateWindowExW(0, L"STATIC", L"window", style, x, y, 300, 200, parent, nullptr, GetModuleHandleW(nullptr),
                           nullptr);
}

bool same(RECT const& a, RECT const& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

TEST(find_owner_window, the_first_captioned_window_of_the_thread) {
    EXPECT_EQ(find_owner_window(), nullptr) << "no window yet";
    window_holder const popup(make_window(WS_POPUP));
    EXPECT_EQ(find_owner_window(), nullptr) << "a window without caption is no owner";
    // WS_OVERLAPPEDWINDOW includes WS_CAPTION, which WS_POPUP alone lacks. Neither window is
    // visible, so a hidden one with a caption counts too.
    window_holder const frame(make_window(WS_OVERLAPPEDWINDOW));
    EXPECT_EQ(find_owner_window(), frame.get());
}

TEST(find_owner_window, the_root_owner_of_the_active_window) {
    window_holder const frame(make_window(WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    // Without WS_CHILD the frame passed here becomes the owner, not the parent.
    window_holder const owned(CreateWindowExW(0, L"STATIC", L"owned", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 150, 150, 200, 100,
                                        frame.get(), nullptr, GetModuleHandleW(nullptr), nullptr));
    SetActiveWindow(owned.get());
    // Activation can fail without a usable desktop, and the expected result depends on it.
    if (GetActiveWindow() != owned.get()) GTEST_SKIP() << "no active window on this display";
    // The root owner is the frame; its last active popup is the owned window.
    EXPECT_EQ(find_owner_window(), owned.get());
}

TEST(move_window, moves_and_sizes_top_level_and_child_windows) {
    window_holder const frame(make_window(WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    // Left 400 and right 120 are swapped to 120 and 400, top 300 and bottom 80 likewise, giving a
    // window of 280 by 220.
    EXPECT_TRUE(move_window(frame.get(), 400, 300, 120, 80)) << "edges given reversed";
    EXPECT_TRUE(same(window_rect_in_parent(frame.get()), RECT{120, 80, 400, 300}));
    EXPECT_TRUE(move_window(frame.get(), 120, 80, 400, 300)) << "nothing changes";
    EXPECT_TRUE(same(window_rect_in_parent(frame.get()), RECT{120, 80, 400, 300}));

    window_holder const child(make_window(WS_CHILD | WS_VISIBLE, frame.get(), 5, 5));
    // Changes both position and size, from 300 by 200 to 50 by 60; the next move keeps 50 by 60.
    EXPECT_TRUE(move_window(child.get(), 10, 20, 60, 80));
    EXPECT_TRUE(same(window_rect_in_parent(child.get()), RECT{10, 20, 60, 80})) << "in the parent's client area";
    EXPECT_TRUE(move_window(child.get(), 30, 40, 80, 100)) << "moved, same size";
    EXPECT_TRUE(same(window_rect_in_parent(child.get()), RECT{30, 40, 80, 100}));
}

TEST(fit_to_monitors, brings_a_rectangle_from_an_absent_monitor_onto_this_one) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info));
    RECT const work = info.rcWork;
    RECT const& full = info.rcMonitor;
    // Starts 500 to the right of the primary monitor, 400 wide. With both right edges at 1920,
    // 2420 to 2820 becomes 1520 to 1920: shifted, not shrunk, with the height untouched. The
    // expected value uses the work area, which a taskbar can make smaller than the monitor.
    RECT rect{full.right + 500, 100, full.right + 900, 400};
    fit_to_monitors(rect, 50);
    EXPECT_TRUE(same(rect, RECT{work.right - 400, 100, work.right, 400}));

    RECT inside{10, 10, 210, 110};
    fit_to_monitors(inside, 50);
    EXPECT_TRUE(same(inside, RECT{10, 10, 210, 110}));
}

TEST(app_icon, holds_the_icon_handed_over) {
    EXPECT_EQ(app_icon(), nullptr);
    HICON const icon = LoadIconW(nullptr, IDI_APPLICATION);
    set_app_icon(icon);
    EXPECT_EQ(app_icon(), icon);
    // The icon outlives a test within the process, so it is cleared to leave the null that the
    // first check expects.
    set_app_icon(nullptr);
}
