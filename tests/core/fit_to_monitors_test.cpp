// Keeping a rectangle on the monitors, over given monitor layouts.
#include "winsys/window_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {

// Squared distance from a point to the nearest pixel of a rectangle, 0 inside. Right and bottom
// are exclusive, so the last column is right - 1: from x = 1200 to the primary monitor dx is 1200
// - 1023 = 177. Leaving out the square root does not change which monitor is nearest.
long long distance_squared(screen_rect const& r, long x, long y) {
    long long const dx = x < r.left ? r.left - x : x >= r.right ? x - (r.right - 1) : 0;
    long long const dy = y < r.top ? r.top - y : y >= r.bottom ? y - (r.bottom - 1) : 0;
    return dx * dx + dy * dy;
}

// The strict comparison keeps rectangles that only share an edge from meeting: the two monitors
// below touch at x = 1024, and 1024 < 1024 fails.
bool meet(screen_rect const& a, screen_rect const& b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// Monitors as a list, nearest as Windows measures it (the largest overlap,
// else the shortest distance).
class listed_monitors final : public monitor_layout {
public:
    explicit listed_monitors(std::vector<monitor_area> monitors) : monitors_(std::move(monitors)) {}

    std::optional<monitor_area> nearest_to_point(long x, long y) const override {
        if (monitors_.empty()) return std::nullopt;
        // Equal distances go to the monitor listed first, because min_element returns the first
        // smallest.
        return *std::min_element(monitors_.begin(), monitors_.end(), [&](auto const& a, auto const& b) {
            return distance_squared(a.monitor, x, y) < distance_squared(b.monitor, x, y);
        });
    }
    std::optional<monitor_area> nearest_to_rect(screen_rect const& rect) const override {
        if (monitors_.empty()) return std::nullopt;
        monitor_area best = monitors_.front();
        // Below any real overlap, so the first monitor is taken even when it has none.
        long long best_overlap = -1;
        long long best_distance = std::numeric_limits<long long>::max();
        for (auto const& m : monitors_) {
            long long const w = std::min(rect.right, m.monitor.right) - std::max(rect.left, m.monitor.left);
            long long const h = std::min(rect.bottom, m.monitor.bottom) - std::max(rect.top, m.monitor.top);
            // Both sides must be positive before multiplying: for (1500,900)-(1900,1200) against
            // the primary, w is -476 and h is -132, and their product would pass for an overlap of
            // 62832.
            long long const overlap = w > 0 && h > 0 ? w * h : 0;
            long long const distance = distance_squared(m.monitor, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
            // Once a monitor overlaps, best_overlap is above 0 and distance no longer decides. For
            // (900,100)-(1300,400) the primary has 124 * 300 = 37200 and the second 276 * 300 =
            // 82800, so the second wins.
            if (overlap > best_overlap || (overlap == 0 && best_overlap == 0 && distance < best_distance)) {
                best = m;
                best_overlap = overlap;
                best_distance = distance;
            }
        }
        return best;
    }
    std::optional<std::vector<screen_rect>> monitors_meeting(screen_rect const& rect) const override {
        // nullopt says that the enumeration failed; an empty vector says that no monitor meets the
        // rectangle.
        if (failing_enumeration) return std::nullopt;
        std::vector<screen_rect> rects;
        for (auto const& m : monitors_)
            if (meet(m.monitor, rect)) rects.push_back(m.monitor);
        return rects;
    }

    // Affects monitors_meeting alone; the two nearest lookups still answer, so a test can make a
    // call fail partway.
    bool failing_enumeration = false;

private:
    std::vector<monitor_area> monitors_;
};

// A 1024x768 primary monitor with a 40-pixel task bar at the bottom, and a
// 1280x1024 monitor to its right.
monitor_area const primary{{0, 0, 1024, 768}, {0, 0, 1024, 728}};
monitor_area const second{{1024, 0, 2304, 1024}, {1024, 0, 2304, 1024}};

}  // namespace

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// screen_rect and not in the unnamed one above.
void PrintTo(screen_rect const& r, std::ostream* out) {
    *out << '(' << r.left << ',' << r.top << ")-(" << r.right << ',' << r.bottom << ')';
}

TEST(fit_to_monitors, over_layouts_and_rectangles) {
    struct case_row {
        std::vector<monitor_area> monitors;
        screen_rect rect;
        int percent;
        screen_rect expected;
        char const* why;
    };
    // In the 56 percent rows, 224 of 400 columns or 168 of 300 lines are on the monitor. A moved
    // rectangle shifts as a whole: when the right edge goes from 1600 to 1024, the left goes from
    // 1200 to 624. The row over two monitors reaches 100 percent only by adding 124 and 276
    // columns.
    for (auto const& row : {
             case_row{{primary, second}, {100, 100, 500, 400}, 50, {100, 100, 500, 400}, "inside: unchanged"},
             case_row{{primary, second}, {1200, 100, 1600, 400}, 50, {1200, 100, 1600, 400}, "on the second monitor"},
             case_row{{primary}, {1200, 100, 1600, 400}, 50, {624, 100, 1024, 400},
                      "second monitor unplugged: fully onto the primary's work area"},
             case_row{{primary}, {1500, 900, 1900, 1200}, 50, {624, 428, 1024, 728},
                      "unplugged below and right: both directions"},
             case_row{{primary}, {800, 100, 1200, 400}, 50, {800, 100, 1200, 400},
                      "56 percent visible is enough for 50"},
             case_row{{primary}, {800, 100, 1200, 400}, 60, {624, 100, 1024, 400},
                      "56 percent visible is not enough for 60"},
             case_row{{primary}, {-300, 200, 100, 500}, 50, {0, 200, 400, 500},
                      "corner left of the monitor: shifted onto it"},
             case_row{{primary}, {100, 600, 500, 900}, 60, {100, 428, 500, 728},
                      "56 percent visible, not enough for 60: pushed up into the work area"},
             case_row{{primary}, {100, 500, 500, 800}, 50, {100, 500, 500, 800},
                      "mostly visible over the task bar: left alone"},
             case_row{{primary, second}, {900, 100, 1300, 400}, 100, {900, 100, 1300, 400},
                      "spread over two monitors, fully visible"},
             case_row{{primary}, {100, 100, 1300, 1000}, 100, {0, 0, 1200, 900},
                      "larger than the work area: left and top edges win, size kept"},
         }) {
        listed_monitors const monitors(row.monitors);
        // fit_to_monitors changes its argument in place; the row keeps the original for the size
        // checks below.
        screen_rect rect = row.rect;
        fit_to_monitors(rect, row.percent, monitors);
        EXPECT_EQ(rect, row.expected) << row.why;
        EXPECT_EQ(rect.right - rect.left, row.rect.right - row.rect.left) << row.why;
        EXPECT_EQ(rect.bottom - rect.top, row.rect.bottom - row.rect.top) << row.why;
    }
}

TEST(fit_to_monitors, unreadable_monitors_leave_the_rectangle) {
    screen_rect rect{3000, 3000, 3400, 3300};
    // With no monitors the lookups give nullopt. The rectangle must come out unchanged here, since
    // the second half starts from it.
    fit_to_monitors(rect, 50, listed_monitors({}));
    EXPECT_EQ(rect, (screen_rect{3000, 3000, 3400, 3300}));

    listed_monitors failing({primary});
    failing.failing_enumeration = true;
    // The corner moves 1976 left and 2232 up, from 3000,3000 to 1024,768, and the size stays 400
    // by 300.
    fit_to_monitors(rect, 50, failing);
    // The corner was brought onto the monitor before the enumeration failed.
    EXPECT_EQ(rect, (screen_rect{1024, 768, 1424, 1068}));
}
