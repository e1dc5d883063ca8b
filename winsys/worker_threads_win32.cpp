/*
 * Lowers the calling thread through its pseudo handle, which needs no closing.
 */
#include "winsys/worker_threads.h"

#include <windows.h>

void kiv::lower_thread_priority() noexcept { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }
