// Start-up checks that run while static objects are initialised, before the
// entry point.
#pragma once

#include <windows.h>

// True once the processor check has passed (the program needs SSE2).
bool sse2_present();

// The process locale and error mode; once per process.
void ensure_run_time_environment();
// Common controls 6.0 and the application identifier; once per process.
void ensure_window_library();

// Version of the common-controls library as major * 65536 + minor; 0 when it
// cannot be asked.
DWORD common_controls_version();
