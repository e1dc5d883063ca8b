/*
 * Counts instances by the units in a shared semaphore, which starts at zero; a counter adds its
 * unit first and returns it before closing the handle.
 */
#include "winsys/named_objects.h"

namespace kiv {

namespace {
constexpr std::int32_t maximum_instances = 0x7FFFFFFF;
}

instance_counter::instance_counter(std::wstring const& name)
    : handle_(create_global_semaphore(0, maximum_instances, name)) {
    // Without a semaphore held_ stays 0, and the destructor has nothing to take back.
    if (kernel_object::release_semaphore(handle_, 1, nullptr)) held_ = 1;
}

instance_counter::~instance_counter() {
    take_back_units(handle_, held_);
    kernel_object::close(handle_);
}

unsigned instance_counter::count() {
    std::int32_t previous = 0;
    if (!kernel_object::release_semaphore(handle_, 1, &previous)) return 0;
    // The probe is not in `previous`: with three units the count goes to 4 and back, and 3 is
    // returned.
    kernel_object::wait(handle_);
    return static_cast<unsigned>(previous);
}

void take_back_units(object_handle semaphore, std::int32_t& held) {
    if (held > 0) {
        std::int32_t taken = 0;
        while (taken < held && kernel_object::wait(semaphore) == kernel_object::wait_result::signalled) ++taken;
        if (taken == held)
            held = 0;
        else if (taken > 0)
            kernel_object::release_semaphore(semaphore, taken, nullptr);
    } else if (held < 0) {
        if (kernel_object::release_semaphore(semaphore, -held, nullptr)) held = 0;
    }
}

}  // namespace kiv
