// Right-to-left layout of the wizard's windows: a mirrored window shows its
// children from the right edge, its caption buttons on the left and its
// texts aligned right. Pictures and icons keep their drawing: a mirrored
// flag or picture would show something else.
#pragma once

#include <windows.h>

// Gives `window` and every window inside it a right-to-left layout
// (WS_EX_LAYOUTRTL), or takes it away, keeping each child at the same
// distance from the parent's leading edge; image statics stay left to right
// inside their mirrored place. Does nothing to windows that already have
// the layout asked for.
void set_mirrored_layout(HWND window, bool right_to_left);

// True when `window` has the right-to-left layout.
bool has_mirrored_layout(HWND window);
