// The window of a passive run: the installer's title, the status line and
// the progress bar; nothing to click and no question.
#pragma once

#include "window_kit/gdi_object.h"

#include <windows.h>

#include <string>

class passive_window {
public:
    // Creates the window, centred on the primary monitor, and shows it.
    // Throws std::system_error when it cannot be created.
    passive_window();
    ~passive_window();
    passive_window(passive_window const&) = delete;
    passive_window& operator=(passive_window const&) = delete;

    void set_status(std::wstring const& text);
    void show_progress();
    void set_progress(int percent);
    // Lets the pending window messages through.
    void pump_messages();

    HWND handle() const { return window_; }

private:
    HWND window_ = nullptr;
    HWND status_ = nullptr;
    HWND progress_ = nullptr;
    kiv::gdi_object<HFONT> font_;
};
