/*
 * Runs verify_payload once on a thread that the constructor starts. The verdict travels through a
 * promise to a shared future, which can be read repeatedly, so done, decoded and result all ask
 * the same one.
 */
#include "payload/payload_verification.h"

#include "payload/memory_stream.h"
#include "payload/payload.h"
#include "winsys/worker_threads.h"

#include <chrono>

namespace {

bool verify(std::string_view payload, std::atomic<bool> const* cancelled, decoded_payload& keep) {
    memory_istream in(payload.data(), payload.size());
    bzip2_decode_options options;
    options.background = true;
    options.cancelled = cancelled;
    return verify_payload(in, options, &keep);
}

}  // namespace

payload_verification::payload_verification(std::string_view payload, decoded_store_maker make_store)
    : payload_(payload), decoded_(std::move(make_store)), result_(promise_.get_future().share()) {
    thread_ = std::thread([this] {
        kiv::lower_thread_priority();
        promise_.set_value(verify(payload_, &cancelled_, decoded_));
    });
}

// The thread uses this object's members, so it must have ended before they go; destroying a
// std::thread that is still joinable would also end the program. Cancelling first keeps the join
// short.
payload_verification::~payload_verification() {
    cancel();
    if (thread_.joinable()) thread_.join();
}

bool payload_verification::done() const {
    return result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Asking done() first keeps get() from blocking.
decoded_payload* payload_verification::decoded() {
    // The thread has finished with it once the result is known.
    return done() && result_.get() ? &decoded_ : nullptr;
}

// `wait` runs on the calling thread between the polls, and not at all when the result is already
// known.
bool payload_verification::result(std::function<void()> const& wait) {
    while (result_.wait_for(std::chrono::milliseconds(15)) != std::future_status::ready) wait();
    return result_.get();
}
