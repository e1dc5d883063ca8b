// The scheduling priority of the calling thread.
#pragma once

namespace kiv {

// Lowers the calling thread below normal priority, so that work done ahead
// of need gives way to the user interface and to other programs. A failure
// leaves the priority as it was.
void lower_thread_priority() noexcept;

}  // namespace kiv
