/*
 * Checks the payload on a low-priority thread while the caller goes on. The thread delivers its
 * verdict through a promise, which done() polls and result() waits for.
 */
#include "install/payload_verification.h"

#include "install/memory_stream.h"
#include "install/payload.h"
#include "winsys/worker_threads.h"

#include <chrono>

namespace {

bool verify(std::string_view payload, std::atomic<bool> const* cancelled) {
    memory_istream in(payload.data(), payload.size());
    bzip2_decode_options options;
    options.background = true;
    options.cancelled = cancelled;
    return verify_payload(in, options);
}

}  // namespace

payload_verification::payload_verification(std::string_view payload)
    : payload_(payload), result_(promise_.get_future().share()) {
    thread_ = std::thread([this] {
        kiv::lower_thread_priority();
        promise_.set_value(verify(payload_, &cancelled_));
    });
}

// The thread uses members of this object, so it is told to stop and joined before they go.
payload_verification::~payload_verification() {
    cancel();
    if (thread_.joinable()) thread_.join();
}

bool payload_verification::done() const {
    return result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Calls `wait` after every 15 ms without a verdict, so the caller can stay responsive.
bool payload_verification::result(std::function<void()> const& wait) {
    while (result_.wait_for(std::chrono::milliseconds(15)) != std::future_status::ready) wait();
    return result_.get();
}
