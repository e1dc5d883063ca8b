// A zero-filled block of the process heap, for the SIDs, ACLs and security
// descriptors that the security functions fill in place.
#pragma once

#include "winsys/owner.h"

#include <windows.h>

#include <cstddef>

namespace kiv {

struct heap_block_traits {
    using handle_type = void*;
    static constexpr void* empty = nullptr;
    static bool valid(void* data) noexcept { return data != nullptr; }
    static void free(void* data) noexcept { HeapFree(GetProcessHeap(), 0, data); }
};

class heap_block : public owner<heap_block_traits> {
public:
    heap_block() = default;
    // Throws E_OUTOFMEMORY (as a long) when the heap has no room.
    explicit heap_block(std::size_t size) : owner(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size)) {
        if (!get()) throw static_cast<long>(E_OUTOFMEMORY);
    }

    template <class T>
    T* as() const { return static_cast<T*>(get()); }
};

}  // namespace kiv
