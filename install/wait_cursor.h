// The hourglass while the installation runs: set on construction and again
// on request (a window that the pumped messages reach may change it), the
// previous cursor restored on every way out.
#pragma once

#include <windows.h>

class wait_cursor {
public:
    wait_cursor() : wait_(LoadCursorW(nullptr, IDC_WAIT)), previous_(SetCursor(wait_)) {}
    wait_cursor(wait_cursor const&) = delete;
    wait_cursor& operator=(wait_cursor const&) = delete;
    ~wait_cursor() { SetCursor(previous_); }

    void again() const { SetCursor(wait_); }

private:
    HCURSOR wait_;
    HCURSOR previous_;
};
