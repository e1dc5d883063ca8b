/*
 * Takes the administrators' lock before the mutex and gives them up in reverse order.
 */
#include "product/setup_lock.h"

#include "product/shared_objects.h"

namespace kiv {

setup_lock::setup_lock(std::wstring_view application_id)
    : lock_(setup_mutex_name(application_id) + L".lock"),
      mutex_(setup_mutex_name(application_id), false, true) {}

bool setup_lock::try_lock() {
    if (owned_) return true;
    if (lock_.take() == administrators_lock::state::held_elsewhere) return false;
    // A null handle, or a mutex that others may take, does not stop the run. Otherwise the lock is
    // given up, so that false leaves nothing held.
    if (!mutex_.try_lock() && mutex_.handle() && detail::mutex_kept_by_administrators(mutex_.handle())) {
        lock_.give_up();
        return false;
    }
    owned_ = true;
    return true;
}

void setup_lock::release() {
    mutex_.release();
    lock_.give_up();
    owned_ = false;
}

}  // namespace kiv
