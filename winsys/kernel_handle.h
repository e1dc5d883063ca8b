// Owner of a kernel handle (file, folder, token, process, thread, event,
// pipe), closed when it goes out of scope. Both null and
// INVALID_HANDLE_VALUE stand for no handle, as the creating functions return
// one or the other.
#pragma once

#include "winsys/owner.h"

#include <windows.h>

namespace kiv {

struct kernel_handle_traits {
    using handle_type = HANDLE;
    static constexpr HANDLE empty = nullptr;
    static bool valid(HANDLE handle) noexcept { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static void free(HANDLE handle) noexcept { CloseHandle(handle); }
};

using kernel_handle = owner<kernel_handle_traits>;

}  // namespace kiv
