// What the installation procedure needs of the page that shows it: a status
// line, a log box, a progress bar, the message pump and the window that owns
// what the procedure shows. The install page implements it; tests record it.
#pragma once

#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

class installation_page {
public:
    virtual ~installation_page() = default;
    // The one-line status (control 1003).
    virtual void set_status(std::wstring const& text) = 0;
    // Appends text at the end of the log box and scrolls one line.
    virtual void append_log(std::wstring const& text) = 0;
    // Shows the progress bar at 0.
    virtual void show_progress() = 0;
    // The progress bar's position, 0 to 100.
    virtual void set_progress(int percent) = 0;
    // Lets the pending window messages through (repaint, move), without
    // letting the user start anything.
    virtual void pump_messages() = 0;
#ifdef _WIN32
    // The page window: owner of what the procedure shows.
    virtual HWND window() const = 0;
#endif
};
