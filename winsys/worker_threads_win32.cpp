#include "winsys/worker_threads.h"

#include "winsys/wine.h"

#include <windows.h>

#include <algorithm>
#include <thread>

void kiv::lower_thread_priority() noexcept { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }

unsigned kiv::busy_thread_count() noexcept {
    if (running_on_wine()) return 0;
    return std::max(1u, std::thread::hardware_concurrency());
}
