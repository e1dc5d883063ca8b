/*
 * Converts lengths between pixels and 96-DPI units in 64-bit integers, with the rounding chosen by
 * use: to the nearest for layout, down when the window size is stored, up when it is read back.
 */
#include "ui/display_scale.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// a * b / c rounded as the operator says, for positive c.
std::int64_t divide_down(std::int64_t a, std::int64_t c) { return a >= 0 ? a / c : -((-a + c - 1) / c); }
// Rounds up by negating twice: 5 over 2 becomes -5 over 2, rounded down to -3, so 3.
std::int64_t divide_up(std::int64_t a, std::int64_t c) { return -divide_down(-a, c); }

int clamped(std::int64_t value) {
    // A size from the registry can be any number and overflow an int once scaled.
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

}  // namespace

int scale_between(int value, int from_dpi, int to_dpi) {
    if (from_dpi <= 0 || to_dpi <= 0 || from_dpi == to_dpi) return value;
    std::int64_t const product = static_cast<std::int64_t>(value) * to_dpi;
    // 2 pixels from 96 to 120 DPI: (240 + 48) / 96 gives 3; -2 gives -3, as negative values are
    // rounded by their magnitude.
    std::int64_t const half = from_dpi / 2;
    return clamped(product >= 0 ? (product + half) / from_dpi : -((-product + half) / from_dpi));
}

window_size size_to_remember(window_size pixels, int dpi) {
    if (dpi <= 0) return pixels;
    // 501 pixels at 120 DPI are kept as 400, which come back as 500.
    return {static_cast<int>(divide_down(static_cast<std::int64_t>(pixels.width) * default_dpi, dpi)),
            static_cast<int>(divide_down(static_cast<std::int64_t>(pixels.height) * default_dpi, dpi))};
}

window_size remembered_size_in_pixels(window_size remembered, int dpi) {
    if (dpi <= 0) return remembered;
    return {clamped(divide_up(static_cast<std::int64_t>(remembered.width) * dpi, default_dpi)),
            clamped(divide_up(static_cast<std::int64_t>(remembered.height) * dpi, default_dpi))};
}

window_size opening_size(window_size minimum, std::optional<window_size> remembered, int dpi) {
    if (!remembered) return minimum;
    window_size const stored = remembered_size_in_pixels(*remembered, dpi);
    return {std::max(minimum.width, stored.width), std::max(minimum.height, stored.height)};
}

flag_sizes flag_sizes_for_dpi(int dpi) {
    return {{scale_for_dpi(16, dpi), scale_for_dpi(12, dpi)}, {scale_for_dpi(18, dpi), scale_for_dpi(12, dpi)}};
}
