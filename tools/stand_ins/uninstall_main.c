/* Placeholder of the product's uninstaller, Uninstall.exe: the installer only
   copies it and names it in the uninstall entry; it does nothing. */
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, wchar_t* command_line, int show) {
    (void)instance;
    (void)previous;
    (void)command_line;
    (void)show;
    return 0;
}
