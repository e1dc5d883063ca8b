#include "install/payload_verification.h"

#include "install/memory_stream.h"
#include "install/payload.h"
#include "winsys/thread_priority.h"

#include <chrono>

payload_verification::payload_verification(std::string_view payload)
    : payload_(payload), result_(promise_.get_future().share()) {
    thread_ = std::thread([this] {
        kiv::lower_thread_priority();
        memory_istream in(payload_.data(), payload_.size());
        bzip2_decode_options options;
        options.background = true;
        options.cancelled = &cancelled_;
        promise_.set_value(verify_payload(in, options));
    });
}

payload_verification::~payload_verification() {
    cancel();
    thread_.join();
}

bool payload_verification::done() const {
    return result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

bool payload_verification::result(std::function<void()> const& wait) {
    while (result_.wait_for(std::chrono::milliseconds(15)) != std::future_status::ready) wait();
    return result_.get();
}
