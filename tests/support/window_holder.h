// Windows that a test creates, destroyed when the holder goes.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

struct window_destroyer {
    void operator()(HWND window) const { DestroyWindow(window); }
};
using window_holder = std::unique_ptr<std::remove_pointer_t<HWND>, window_destroyer>;
