/*
 * Binds the newer scaling calls of user32 by name and falls back to the system-wide scale, or to
 * doing nothing, where they are missing. A function that needs such a call keeps its pointer in a
 * static variable, looked up at the first use, so a null is remembered as well. Thread awareness
 * is changed in pairs: what make_thread_per_monitor_aware returns goes to
 * restore_thread_dpi_awareness on the same thread.
 */
#include "window_kit/dpi.h"

#include "winsys/system_library.h"

namespace kiv {

namespace {

// The entry `name` of user32 as a pointer of the type `Function`, or null.
template <class Function>
Function* user32_entry(char const* name) {
    // The library is not freed here, since the pointers taken from it outlive this call.
    HMODULE const user32 = load_system_library(L"user32.dll");
    return user32 ? reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

using get_dpi_for_window = UINT WINAPI(HWND);
using get_system_metrics_for_dpi = int WINAPI(int, UINT);
using set_dialog_dpi_change_behavior = BOOL WINAPI(HWND, int, int);
using set_thread_dpi_awareness_context = void* WINAPI(void*);

UINT system_dpi() {
    HDC screen = GetDC(nullptr);
    int const dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

// DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE(_V2) and the dialog behaviour
// flags, which older headers lack.
void* const per_monitor_aware_v2 = reinterpret_cast<void*>(static_cast<INT_PTR>(-4));
void* const per_monitor_aware = reinterpret_cast<void*>(static_cast<INT_PTR>(-3));
constexpr int dialog_dpi_change_disable_all = 1 | 2;  // DDC_DISABLE_RESIZE | DDC_DISABLE_CONTROL_RELAYOUT

}  // namespace

UINT window_dpi(HWND window) {
    static auto* const entry = user32_entry<get_dpi_for_window>("GetDpiForWindow");
    // A null window, or the 0 that the system answers for an invalid one, falls through to the
    // system's scale.
    if (entry && window)
        if (UINT const dpi = entry(window)) return dpi;
    return system_dpi();
}

int system_metric_for_dpi(int index, UINT dpi) {
    static auto* const entry = user32_entry<get_system_metrics_for_dpi>("GetSystemMetricsForDpi");
    if (entry) return entry(index, dpi);
    // A metric of 16 at a system scale of 96 becomes 16 * 144 / 96 = 24 for a dpi of 144.
    return MulDiv(GetSystemMetrics(index), static_cast<int>(dpi), static_cast<int>(system_dpi()));
}

font_height message_font_height() {
    // The system's metrics are given at the system's scale, also to a
    // program that follows each monitor's.
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return {};
    return {metrics.lfMessageFont.lfHeight, system_dpi()};
}

void keep_dialog_layout_on_dpi_change(HWND dialog) {
    static auto* const entry = user32_entry<set_dialog_dpi_change_behavior>("SetDialogDpiChangeBehavior");
    // Mask and value are equal, so both flags are set and no other is touched.
    if (entry) entry(dialog, dialog_dpi_change_disable_all, dialog_dpi_change_disable_all);
}

void* make_thread_per_monitor_aware() {
    static auto* const entry = user32_entry<set_thread_dpi_awareness_context>("SetThreadDpiAwarenessContext");
    if (!entry) return nullptr;
    // Null means that the system refused the v2 context; v1 is tried then, and a second null tells
    // the caller that nothing changed.
    void* earlier = entry(per_monitor_aware_v2);
    return earlier ? earlier : entry(per_monitor_aware);
}

void restore_thread_dpi_awareness(void* earlier) {
    static auto* const entry = user32_entry<set_thread_dpi_awareness_context>("SetThreadDpiAwarenessContext");
    if (entry && earlier) entry(earlier);
}

}  // namespace kiv
