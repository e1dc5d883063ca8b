// The wizard's size arithmetic at display scales: scaling between scales,
// the remembered window size in 96-DPI units, the opening size and the
// flags' sizes.
#include "ui/display_scale.h"

#include <gtest/gtest.h>

#include <climits>

// Checks the pixel arithmetic of the wizard's window and flags at several display scales. A window
// size passes through size_to_remember() into 96-DPI units and back through
// remembered_size_in_pixels(), and opening_size() then weighs it against the minimum. The two
// directions round differently, so that repeated opening and closing does not make the window
// creep.
TEST(display_scale, scales_to_the_nearest_pixel_with_halves_away_from_zero) {
    struct case_ {
        int value, from, to, expected;
    };
    // 87 * 144 / 96 is 130.5 and becomes 131; -3 gives -4.5 and becomes -5. A source scale of 0
    // returns the value unchanged, and a result too large for int stops at INT_MAX.
    case_ const cases[] = {
        {100, 96, 96, 100},  {100, 96, 144, 150}, {87, 96, 144, 131},  {171, 96, 144, 257},
        {-3, 96, 144, -5},   {150, 144, 96, 100}, {131, 144, 96, 87},  {100, 96, 120, 125},
        {16, 96, 192, 32},   {0, 96, 144, 0},     {7, 0, 144, 7},      {INT_MAX, 96, 192, INT_MAX},
    };
    for (case_ const& c : cases)
        EXPECT_EQ(scale_between(c.value, c.from, c.to), c.expected) << c.value << " " << c.from << "->" << c.to;
}

TEST(display_scale, the_remembered_size_is_in_96_dpi_units_and_never_grows_on_the_way_back) {
    EXPECT_EQ(size_to_remember({600, 300}, 96), (window_size{600, 300}));
    // Storing rounds down: 451 * 96 / 144 is 300.67 and becomes 300.
    EXPECT_EQ(size_to_remember({900, 451}, 144), (window_size{600, 300}));
    // Coming back rounds up: 301 * 144 / 96 is 451.5 and becomes 452.
    EXPECT_EQ(remembered_size_in_pixels({600, 301}, 144), (window_size{900, 452}));
    EXPECT_EQ(remembered_size_in_pixels({INT_MAX, -7}, 192), (window_size{INT_MAX, -14}));
    for (int dpi : {96, 120, 144, 168, 192, 240}) {
        for (int pixels = 200; pixels < 1400; ++pixels) {
            // At 120 DPI, 202 pixels are stored as 161 units, and 201.25 comes back as 202.
            // Rounding that to 201 would store 160 the next time and lose a little at every run.
            window_size const back = remembered_size_in_pixels(size_to_remember({pixels, pixels}, dpi), dpi);
            ASSERT_LE(back.width, pixels) << dpi;
            // (dpi + 95) / 96 is one unit in pixels, rounded up: 2 at 120 DPI.
            ASSERT_GT(back.width + (dpi + 95) / 96, pixels) << dpi << " loses less than one 96-DPI unit";
            // Stored again, the size stays the same from then on.
            ASSERT_EQ(remembered_size_in_pixels(size_to_remember(back, dpi), dpi), back) << dpi << " " << pixels;
        }
    }
}

TEST(display_scale, the_frame_opens_at_its_minimum_or_the_larger_remembered_size) {
    // Width and height are compared separately: 500 x 200 units at 144 DPI are 750 x 300 pixels,
    // and only the height is raised, to 397. At the minimum itself, 613 comes back as 612 and is
    // raised again.
    window_size const minimum{613, 397};
    EXPECT_EQ(opening_size(minimum, std::nullopt, 144), minimum);
    EXPECT_EQ(opening_size(minimum, window_size{10, 10}, 144), minimum);
    EXPECT_EQ(opening_size(minimum, size_to_remember(minimum, 144), 144), minimum) << "a round trip at the minimum";
    EXPECT_EQ(opening_size(minimum, window_size{500, 200}, 144), (window_size{750, 397}));
    EXPECT_EQ(opening_size(minimum, window_size{500, 300}, 96), (window_size{613, 397}));
    EXPECT_EQ(opening_size(minimum, window_size{700, 500}, 96), (window_size{700, 500}));
}

TEST(display_scale, flags_grow_with_the_scale) {
    struct case_ {
        int dpi;
        window_size flag, list_image;
    };
    // Both images share a height, and the list image is wider by an eighth; at 120 DPI its 22.5
    // pixels round up to 23.
    case_ const cases[] = {
        {96, {16, 12}, {18, 12}},
        {120, {20, 15}, {23, 15}},
        {144, {24, 18}, {27, 18}},
        {192, {32, 24}, {36, 24}},
    };
    for (case_ const& c : cases) {
        flag_sizes const sizes = flag_sizes_for_dpi(c.dpi);
        EXPECT_EQ(sizes.flag, c.flag) << c.dpi;
        EXPECT_EQ(sizes.list_image, c.list_image) << c.dpi;
    }
}
