// The verification of the payload, done ahead of need: the payload cannot
// change while the program runs, so its check runs on a thread of its own,
// below normal priority, while the user reads the wizard's pages, and every
// installation run takes the one result.
#pragma once

#include "payload/decoded_payload.h"

#include <atomic>
#include <functional>
#include <future>
#include <string_view>
#include <thread>

class payload_verification {
public:
    // Starts verifying `payload` (verify_payload), which must stay in place
    // until this object is gone; the decompressed bytes are kept in the store
    // that `make_store` gives, made on the verification's own thread.
    explicit payload_verification(std::string_view payload, decoded_store_maker make_store = {});
    // Cancels the verification if it still runs and waits for its thread,
    // which stops within one block.
    ~payload_verification();
    payload_verification(payload_verification const&) = delete;
    payload_verification& operator=(payload_verification const&) = delete;

    std::string_view payload() const noexcept { return payload_; }
    bool done() const;

    // The result: true when the payload is complete and sound. While it is
    // not known yet, `wait` is called about every 15 ms.
    bool result(std::function<void()> const& wait);

    // The payload's decompressed bytes, once the result is true: complete
    // when their store kept them all (decoded_payload.h). Null before that.
    decoded_payload* decoded();

    // Makes the verification stop soon; its result is then false.
    void cancel() noexcept { cancelled_ = true; }

private:
    std::string_view payload_;
    std::atomic<bool> cancelled_{false};
    decoded_payload decoded_;
    std::promise<bool> promise_;
    std::shared_future<bool> result_;
    std::thread thread_;
};
