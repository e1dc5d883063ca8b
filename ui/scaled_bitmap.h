// Pictures drawn for the display scale.
#pragma once

#include <windows.h>

// A copy of `source` at `width` x `height` pixels, drawn with a smoothing
// filter (HALFTONE), as a 24-bit bitmap; null when it cannot be made. The
// caller deletes it.
HBITMAP scaled_bitmap(HBITMAP source, int width, int height);
