// The About box of the frame's system menu: the program's icon, version and
// copyright, and the maker's address.
#pragma once

#include <windows.h>

// Runs the About box modally over `owner`.
void show_about_box(HWND owner);
