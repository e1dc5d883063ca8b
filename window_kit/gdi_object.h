// Owner of a GDI object (bitmap, font), deleted when it goes out of scope.
#pragma once

#include <windows.h>

#include <utility>

namespace kiv {

template <class Handle>
class gdi_object {
public:
    gdi_object() = default;
    explicit gdi_object(Handle handle) : handle_(handle) {}
    gdi_object(gdi_object&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    gdi_object& operator=(gdi_object&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    gdi_object(gdi_object const&) = delete;
    gdi_object& operator=(gdi_object const&) = delete;
    ~gdi_object() { reset(); }

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    void reset(Handle handle = nullptr) {
        if (handle_) DeleteObject(handle_);
        handle_ = handle;
    }

private:
    Handle handle_ = nullptr;
};

}  // namespace kiv
