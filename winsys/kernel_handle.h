// Owner of a kernel handle (token, process, thread, event, pipe), closed when
// it goes out of scope.
#pragma once

#include <windows.h>

#include <utility>

namespace kiv {

class kernel_handle {
public:
    kernel_handle() = default;
    explicit kernel_handle(HANDLE handle) : handle_(handle) {}
    kernel_handle(kernel_handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    kernel_handle& operator=(kernel_handle&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    kernel_handle(kernel_handle const&) = delete;
    kernel_handle& operator=(kernel_handle const&) = delete;
    ~kernel_handle() { reset(); }

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    // For functions that return a handle through a pointer; closes the old one.
    HANDLE* out() {
        reset();
        return &handle_;
    }
    // Gives the handle up to the caller, who closes it.
    HANDLE release() { return std::exchange(handle_, nullptr); }
    void reset() {
        if (*this) CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
};

}  // namespace kiv
