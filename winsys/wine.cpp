/*
 * Detects Wine by an ntdll export that Windows itself does not have.
 */
#include "winsys/wine.h"

#include <windows.h>

namespace kiv {

bool running_on_wine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

}  // namespace kiv
