// The few entry points of the common-controls library that the program
// calls, bound at run time. comctl32.dll is no known DLL: imported at start,
// it would be looked for in the program's own folder first. Bound here it is
// loaded on first use from the system (the side-by-side copy that the
// program's manifest asks for, else the system folder), never from there.
#pragma once

#include <windows.h>

#include <commctrl.h>

namespace kiv {

// The common-controls library; null when it cannot be had.
HMODULE common_controls_library();

// As InitCommonControlsEx; FALSE when the library or the entry is missing.
BOOL init_common_controls(INITCOMMONCONTROLSEX const& controls);
// As ImageList_Create; null when the library or the entry is missing.
HIMAGELIST image_list_create(int width, int height, UINT flags, int initial, int grow);
// As ImageList_ReplaceIcon; -1 when the library or the entry is missing.
int image_list_replace_icon(HIMAGELIST list, int index, HICON icon);
// As ImageList_Add; -1 when the library or the entry is missing.
int image_list_add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// As ImageList_Draw; FALSE when the library or the entry is missing.
BOOL image_list_draw(HIMAGELIST list, int index, HDC target, int x, int y, UINT style);
// As ImageList_Destroy.
void image_list_destroy(HIMAGELIST list);

}  // namespace kiv
