// Owner of a GDI object (bitmap, font), deleted when it goes out of scope.
#pragma once

#include "winsys/owner.h"

#include <windows.h>

namespace kiv {

template <class Handle>
struct gdi_object_traits {
    using handle_type = Handle;
    static constexpr Handle empty = nullptr;
    static bool valid(Handle handle) noexcept { return handle != nullptr; }
    static void free(Handle handle) noexcept { DeleteObject(handle); }
};

template <class Handle>
using gdi_object = owner<gdi_object_traits<Handle>>;

}  // namespace kiv
