#include "winsys/named_objects.h"

namespace kiv {

namespace {
bool taken(kernel_object::wait_result result) {
    return result == kernel_object::wait_result::signalled || result == kernel_object::wait_result::abandoned;
}
}  // namespace

named_mutex::named_mutex(std::wstring const& name, bool initial_owner, bool global)
    : handle_(global ? create_global_mutex(initial_owner, name) : kernel_object::create_mutex(initial_owner, name)) {
    if (handle_ && initial_owner && kernel_object::already_existed())
        owned_ = taken(kernel_object::wait(handle_, true));
    else
        owned_ = handle_ && initial_owner;
}

named_mutex::~named_mutex() {
    if (!handle_) return;
    if (owned_) kernel_object::release_mutex(handle_);
    kernel_object::close(handle_);
}

// A second wait would count the mutex twice for this thread, and the one
// release of this holder would then leave it held.
bool named_mutex::try_lock() {
    if (!owned_) owned_ = taken(kernel_object::wait(handle_));
    return owned_;
}

void named_mutex::release() {
    if (owned_) kernel_object::release_mutex(handle_);
    owned_ = false;
}

}  // namespace kiv
