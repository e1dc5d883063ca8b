/* The only code of a language module of the product: the DLL entry point.
   Everything else in it is resources. */
#include <windows.h>

BOOL WINAPI language_module_entry(HINSTANCE module, DWORD reason, void* reserved) {
    (void)module;
    (void)reason;
    (void)reserved;
    return TRUE;
}
