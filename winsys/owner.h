// The one owner of a system resource (a kernel handle, a registry key, a GDI
// object, a heap block, a SID, a descriptor), released when it goes out of
// scope. Every owner in the program is this template with its own traits:
//
//     struct traits {
//         using handle_type = ...;                    // cheap to copy
//         static constexpr handle_type empty = ...;   // what an empty owner holds
//         static bool valid(handle_type) noexcept;    // whether there is something to release
//         static void free(handle_type) noexcept;     // releases a valid handle
//     };
//
// A moved-from owner is empty; an owner that is given another value (by a
// move, reset or out) releases its old one at once.
#pragma once

#include <utility>

namespace kiv {

template <class Traits>
class owner {
public:
    using handle_type = typename Traits::handle_type;

    owner() noexcept = default;
    explicit owner(handle_type handle) noexcept : handle_(handle) {}
    owner(owner&& other) noexcept : handle_(other.release()) {}
    owner& operator=(owner&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    owner(owner const&) = delete;
    owner& operator=(owner const&) = delete;
    ~owner() { reset(); }

    // Borrowed: the resource stays owned by this object.
    handle_type get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return Traits::valid(handle_); }

    // Releases what is held and holds `handle` instead.
    void reset(handle_type handle = Traits::empty) noexcept {
        handle_type const old = std::exchange(handle_, handle);
        if (Traits::valid(old)) Traits::free(old);
    }
    // Gives the resource up to the caller, who releases it.
    [[nodiscard]] handle_type release() noexcept { return std::exchange(handle_, Traits::empty); }
    // For functions that return a handle through a pointer: releases what is
    // held and lends the empty slot.
    handle_type* out() noexcept {
        reset();
        return &handle_;
    }

private:
    handle_type handle_ = Traits::empty;
};

}  // namespace kiv
