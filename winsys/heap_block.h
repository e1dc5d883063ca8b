// A zero-filled block of the process heap, for the SIDs, ACLs and security
// descriptors that the security functions fill in place.
#pragma once

#include <windows.h>

#include <cstddef>
#include <utility>

namespace kiv {

class heap_block {
public:
    heap_block() = default;
    // Throws E_OUTOFMEMORY (as a long) when the heap has no room.
    explicit heap_block(std::size_t size)
        : data_(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size)), size_(size) {
        if (!data_) throw static_cast<long>(E_OUTOFMEMORY);
    }
    heap_block(heap_block&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    heap_block& operator=(heap_block&& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        return *this;
    }
    heap_block(heap_block const&) = delete;
    heap_block& operator=(heap_block const&) = delete;
    ~heap_block() {
        if (data_) HeapFree(GetProcessHeap(), 0, data_);
    }

    void* get() const { return data_; }
    template <class T>
    T* as() const { return static_cast<T*>(data_); }
    std::size_t size() const { return size_; }

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace kiv
