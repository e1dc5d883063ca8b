// The wizard's sizes at any display scale, as plain arithmetic: the frame
// and the pages follow the window's dots per inch (96 is 100 percent); the
// remembered window size is kept in 96-DPI units so that it means the same
// on every screen.
#pragma once

#include <optional>

inline constexpr int default_dpi = 96;

// `value` (pixels at `from_dpi`) at `to_dpi`, rounded to the nearest pixel,
// halves away from zero (as MulDiv).
int scale_between(int value, int from_dpi, int to_dpi);

// `value` given at 96 DPI, in pixels at `dpi`.
inline int scale_for_dpi(int value, int dpi) { return scale_between(value, default_dpi, dpi); }

struct window_size {
    int width = 0;
    int height = 0;
    friend bool operator==(window_size const&, window_size const&) = default;
};

// The outer size of the window (pixels at `dpi`) as it is remembered, in
// 96-DPI units, rounded down: brought back at the same scale it is never
// larger than the window was, and a window at its minimum size opens at
// that size again.
window_size size_to_remember(window_size pixels, int dpi);

// The remembered size (96-DPI units) in pixels at `dpi`, rounded up.
window_size remembered_size_in_pixels(window_size remembered, int dpi);

// The size the frame opens with: its minimum (pixels at `dpi`), each side
// raised to the remembered size where that is larger.
window_size opening_size(window_size minimum, std::optional<window_size> remembered, int dpi);

// The flags of the language list at `dpi`: the size of each flag image and
// of the list's images (a little wider than the flags, for a gap before
// the text).
struct flag_sizes {
    window_size flag;
    window_size list_image;
};
flag_sizes flag_sizes_for_dpi(int dpi);
