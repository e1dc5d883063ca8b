/* Stand-in of dsetup32.dll, the companion that the DirectX setup engine loads
   by its bare name: it only has to be found. */
#include <windows.h>

__declspec(dllexport) int dsetup_companion_marker(void) { return 1; }
