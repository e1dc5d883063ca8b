#include "winsys/worker_threads.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

// On Linux a nice value set for a thread's own id applies to that thread only.
void kiv::lower_thread_priority() noexcept {
    pid_t const thread = static_cast<pid_t>(syscall(SYS_gettid));
    setpriority(PRIO_PROCESS, static_cast<id_t>(thread), 5);
}
