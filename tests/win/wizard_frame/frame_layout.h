// What the frame's windows show of their layout, for the tests of its
// scale and direction.
#pragma once

#include "resources/resource_ids.h"
#include "ui/wizard_rules.h"
#include "winsys/window_helpers.h"

#include <windows.h>

#include <commctrl.h>

inline bool mirrored(HWND window) { return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0; }

inline RECT screen_rect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

inline SIZE outer_size(HWND window) {
    RECT const r = screen_rect(window);
    return {r.right - r.left, r.bottom - r.top};
}

inline SIZE minimum_track_size(HWND frame) {
    MINMAXINFO limits{};
    SendMessageW(frame, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    return {limits.ptMinTrackSize.x, limits.ptMinTrackSize.y};
}

// The size of the picture that the frame's left strip shows.
inline SIZE picture_size(HWND frame) {
    auto const picture = reinterpret_cast<HBITMAP>(SendMessageW(GetDlgItem(frame, -1), STM_GETIMAGE, IMAGE_BITMAP, 0));
    BITMAP b{};
    if (!picture || !GetObjectW(picture, sizeof b, &b)) return {};
    return {b.bmWidth, b.bmHeight};
}

// The size of the images of the start page's language list.
inline SIZE flag_image_size(HWND start_page) {
    auto const flags = reinterpret_cast<HIMAGELIST>(
        SendMessageW(GetDlgItem(start_page, IDC_LANGUAGE_LIST), CBEM_GETIMAGELIST, 0, 0));
    int cx = 0, cy = 0;
    if (flags) ImageList_GetIconSize(flags, &cx, &cy);
    return {cx, cy};
}

// The height of the font the window uses.
inline long font_height(HWND window) {
    LOGFONTW font{};
    auto const handle = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    if (!handle || !GetObjectW(handle, sizeof font, &font)) return 0;
    return font.lfHeight;
}
