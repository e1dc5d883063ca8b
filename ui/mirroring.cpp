#include "ui/mirroring.h"

#include "winsys/window_helpers.h"

#include <vector>

namespace {

bool is_image_static(HWND window) {
    wchar_t class_name[8] = {};
    GetClassNameW(window, class_name, 8);
    if (CompareStringOrdinal(class_name, -1, L"Static", -1, TRUE) != CSTR_EQUAL) return false;
    LONG const type = GetWindowLongW(window, GWL_STYLE) & SS_TYPEMASK;
    return type == SS_BITMAP || type == SS_ICON;
}

void set_layout_style(HWND window, bool right_to_left) {
    LONG const style = GetWindowLongW(window, GWL_EXSTYLE);
    LONG const wanted = right_to_left ? style | WS_EX_LAYOUTRTL : style & ~WS_EX_LAYOUTRTL;
    if (wanted == style) return;
    SetWindowLongW(window, GWL_EXSTYLE, wanted);
    // The frame (caption buttons, size border) follows the new layout.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

}  // namespace

bool has_mirrored_layout(HWND window) { return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0; }

void set_mirrored_layout(HWND window, bool right_to_left) {
    struct placed_child {
        HWND window;
        RECT rect;  // in the parent's client area, from its leading edge
    };
    std::vector<placed_child> children;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back({child, window_rect_in_parent(child)});

    bool const changed = has_mirrored_layout(window) != right_to_left;
    set_layout_style(window, right_to_left);
    for (placed_child const& child : children) {
        // Child positions count from the parent's leading edge, which has
        // moved to the other side: placed again, they follow it.
        if (changed)
            SetWindowPos(child.window, nullptr, child.rect.left, child.rect.top, child.rect.right - child.rect.left,
                         child.rect.bottom - child.rect.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
        if (is_image_static(child.window))
            set_layout_style(child.window, false);
        else
            set_mirrored_layout(child.window, right_to_left);
    }
    if (changed) InvalidateRect(window, nullptr, TRUE);
}
