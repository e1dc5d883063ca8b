#include "payload/decoded_payload.h"

#include <algorithm>
#include <cstring>

void decoded_payload::append(char const* data, std::size_t size) {
    if (over_budget_) return;
    if (size > budget_ - std::min<std::uint64_t>(size_, budget_)) {
        over_budget_ = true;
        chunks_.clear();
        chunks_.shrink_to_fit();
        return;
    }
    while (size > 0) {
        std::size_t const used = static_cast<std::size_t>(size_ % chunk_bytes);
        if (used == 0) chunks_.push_back(std::make_unique_for_overwrite<char[]>(chunk_bytes));
        std::size_t const part = std::min(size, chunk_bytes - used);
        std::memcpy(chunks_.back().get() + used, data, part);
        data += part;
        size -= part;
        size_ += part;
    }
}

void decoded_payload::copy_to(byte_sink& sink) const {
    if (!complete_) return;
    std::uint64_t left = size_;
    for (auto const& chunk : chunks_) {
        std::size_t const in_chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk_bytes));
        for (std::size_t at = 0; at < in_chunk;) {
            std::size_t const piece = std::min(bzip2_block_bytes, in_chunk - at);
            for (std::size_t done = 0; done < piece;) done += sink.write(chunk.get() + at + done, piece - done);
            at += piece;
        }
        left -= in_chunk;
    }
}
