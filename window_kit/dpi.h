// The display scale of windows. The per-window calls exist only on newer
// Windows (10 and later), so they are bound at run time; on older systems
// every window has the system's scale.
#pragma once

#include <windows.h>

namespace kiv {

// The dots per inch that `window` is drawn at: GetDpiForWindow where it
// exists, else the system's (the screen's LOGPIXELSX), else 96.
UINT window_dpi(HWND window);

// GetSystemMetricsForDpi where it exists, else GetSystemMetrics scaled from
// the system's scale to `dpi`.
int system_metric_for_dpi(int index, UINT dpi);

// The user's message font: its height (a LOGFONT's) and the dots per inch
// that height is given at; a height of 0 when the system does not say.
struct font_height {
    int height = 0;
    UINT dpi = USER_DEFAULT_SCREEN_DPI;
};
font_height message_font_height();

// Stops the dialog manager from resizing `dialog` and re-laying out its
// controls when its scale changes (the program does it itself); nothing
// where the system has no such behaviour.
void keep_dialog_layout_on_dpi_change(HWND dialog);

// Sets the calling thread's DPI awareness to per-monitor (v2, else v1) and
// returns the earlier one for restore_thread_dpi_awareness; null where the
// system has no per-thread awareness.
void* make_thread_per_monitor_aware();
void restore_thread_dpi_awareness(void* earlier);

}  // namespace kiv
