/*
 * Redraws a bitmap at another size by stretching it between two memory device contexts; the source
 * keeps its pixels.
 */
#include "ui/scaled_bitmap.h"

HBITMAP scaled_bitmap(HBITMAP source, int width, int height) {
    BITMAP from{};
    // GetObjectW also supplies the source's size, which StretchBlt needs below.
    if (!source || width <= 0 || height <= 0 || !GetObjectW(source, sizeof from, &from)) return nullptr;
    HDC screen = GetDC(nullptr);
    HDC source_dc = CreateCompatibleDC(screen);
    HDC target_dc = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A positive height stores the rows bottom-up. GDI drawing allows for that; only code reading
    // `bits` would notice.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (target && source_dc && target_dc) {
        HGDIOBJ const old_source = SelectObject(source_dc, source);
        HGDIOBJ const old_target = SelectObject(target_dc, target);
        SetStretchBltMode(target_dc, HALFTONE);
        SetBrushOrgEx(target_dc, 0, 0, nullptr);  // as HALFTONE requires
        StretchBlt(target_dc, 0, 0, width, height, source_dc, 0, 0, from.bmWidth, from.bmHeight, SRCCOPY);
        // A bitmap still selected into a context cannot be deleted, so both are released before
        // the contexts go.
        SelectObject(target_dc, old_target);
        SelectObject(source_dc, old_source);
    }
    if (target_dc) DeleteDC(target_dc);
    if (source_dc) DeleteDC(source_dc);
    ReleaseDC(nullptr, screen);
    return target;
}
