/*
 * Turns the 0 that hardware_concurrency gives for an unknown count into 1.
 */
#include "winsys/worker_threads.h"

#include <algorithm>
#include <thread>

unsigned kiv::busy_thread_count() noexcept { return std::max(1u, std::thread::hardware_concurrency()); }
