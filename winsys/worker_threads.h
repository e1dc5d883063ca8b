// Threads that do work ahead of need or spread it over the processor cores.
#pragma once

namespace kiv {

// Lowers the calling thread below normal priority, so that work done ahead
// of need gives way to the user interface and to other programs. A failure
// leaves the priority as it was.
void lower_thread_priority() noexcept;

// How many threads should share work that keeps a processor busy: one per
// core, at least one.
unsigned busy_thread_count() noexcept;

}  // namespace kiv
