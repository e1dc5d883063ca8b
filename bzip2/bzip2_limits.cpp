/*
 * Uses busy_thread_count for 0 and caps the result: 20 gives 8.
 */
#include "bzip2/bzip2_limits.h"

#include "winsys/worker_threads.h"

#include <algorithm>

unsigned decoding_thread_count(unsigned requested) noexcept {
    return std::min(requested ? requested : kiv::busy_thread_count(), bzip2_max_threads);
}
