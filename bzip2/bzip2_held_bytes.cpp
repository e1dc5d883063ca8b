/*
 * Tracks a peak over counts that are completed later: count opens one, and taken adds outputs
 * until its last block arrives.
 */
#include "bzip2/bzip2_held_bytes.h"

#include <algorithm>

void bzip2_held_bytes::taken(std::size_t output) {
    ++taken_;
    // Every open count was taken while this block was in flight.
    for (open_count& open : open_) open.bytes += output;
    // A count made with 3 handed out and 1 taken closes two calls later.
    while (!open_.empty() && open_.front().last_block <= taken_) {
        peak_ = std::max(peak_, open_.front().bytes);
        open_.pop_front();
    }
}

void bzip2_held_bytes::count(std::size_t bytes) {
    if (handed_out_ == taken_) peak_ = std::max(peak_, bytes);
    else open_.push_back({bytes, handed_out_});
}

std::size_t bzip2_held_bytes::peak() const noexcept {
    std::size_t peak = peak_;
    for (open_count const& open : open_) peak = std::max(peak, open.bytes);
    return peak;
}
