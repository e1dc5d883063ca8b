#include "bzip2/bzip2_input_window.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <istream>

namespace {

// A failing read of a file stream leaves its cause in the C run time's error
// variables; earlier values must not be taken for it.
void clear_runtime_errors() noexcept {
    errno = 0;
#ifdef _WIN32
    _doserrno = 0;
#endif
}

}  // namespace

bool bzip2_input_window::reach(std::uint64_t bit) {
    while (end_bit() < bit && !exhausted_) read();
    return end_bit() >= bit;
}

bool bzip2_input_window::read_more() {
    if (!exhausted_) read();
    return !exhausted_;
}

std::size_t bzip2_input_window::held_after_read() const noexcept {
    if (bytes_.size() + read_bytes <= bytes_.capacity()) return bytes_.capacity();
    return capacity_for(needed_bytes());
}

std::optional<bzip2_mark> bzip2_input_window::mark_after(std::uint64_t bit) const {
    auto const found = std::upper_bound(marks_.begin(), marks_.end(), bit,
                                        [](std::uint64_t b, bzip2_mark const& m) { return b < m.bit; });
    if (found == marks_.end()) return std::nullopt;
    return *found;
}

std::vector<unsigned char> bzip2_input_window::copy(std::uint64_t begin, std::uint64_t end) const {
    auto const first = bytes_.begin() + static_cast<std::ptrdiff_t>(begin / 8 - base_);
    auto const last = bytes_.begin() + static_cast<std::ptrdiff_t>((end + 7) / 8 - base_);
    return {first, last};
}

void bzip2_input_window::forget_before(std::uint64_t bit) noexcept { keep_from_ = std::max(keep_from_, bit / 8); }

std::size_t bzip2_input_window::needed_bytes() const noexcept {
    return bytes_.size() - static_cast<std::size_t>(std::max(keep_from_, base_) - base_);
}

// Grown when the bytes still needed leave less than four pieces of room:
// to four pieces and a quarter more.
std::size_t bzip2_input_window::capacity_for(std::size_t needed) const noexcept {
    if (needed + 4 * read_bytes <= bytes_.capacity()) return bytes_.capacity();
    return needed + 4 * read_bytes + needed / 4;
}

// Moves the bytes still needed to the front instead of growing.
void bzip2_input_window::make_room() {
    if (bytes_.size() + read_bytes <= bytes_.capacity()) return;
    if (keep_from_ > base_) {
        bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(keep_from_ - base_));
        base_ = keep_from_;
        marks_.erase(marks_.begin(), std::lower_bound(marks_.begin(), marks_.end(), base_ * 8,
                                                      [](bzip2_mark const& m, std::uint64_t b) { return m.bit < b; }));
    }
    bytes_.reserve(capacity_for(bytes_.size()));
}

void bzip2_input_window::read() {
    make_room();
    std::size_t const old = bytes_.size();
    bytes_.resize(old + read_bytes);
    clear_runtime_errors();
    source_.read(reinterpret_cast<char*>(bytes_.data() + old), read_bytes);
    std::size_t const got = static_cast<std::size_t>(source_.gcount());
    bytes_.resize(old + got);
    if (source_.bad()) throw std::ios_base::failure("cannot read the payload");
    if (got == 0) {
        exhausted_ = true;
        return;
    }
    std::vector<bzip2_mark> found;
    std::uint64_t const from = scan_from_ > base_ * 8 ? scan_from_ - base_ * 8 : 0;
    find_bzip2_marks(bytes_.data(), bytes_.size(), from, found);
    for (bzip2_mark& mark : found) marks_.push_back({mark.bit + base_ * 8, mark.end});
    // The last 47 bits may begin a signature that the next piece ends.
    scan_from_ = end_bit() >= 47 ? end_bit() - 47 : 0;
}
