// Drives LumenixSetup.exe as a user would: started on a desktop of its own,
// which Wine shows as a virtual desktop (so that its windows have frames on
// screenshots), its wizard
// found, its controls read, its buttons clicked and its message boxes
// answered. Every wait has a time limit, and the setup program and its
// desktop are ended when the driver goes.
#pragma once

#include "winsys/kernel_handle.h"

#include <windows.h>

#include <functional>
#include <string>

// Control ids of the wizard (resources/resource_ids.h).
#include "resources/resource_ids.h"

// The text of a window of another process, as the window itself tells it
// (GetWindowTextW would give only the caption that Windows keeps).
std::wstring control_text(HWND window);

class setup_wizard {
public:
    // Starts the setup program on the virtual desktop `desktop_name` and
    // waits for its wizard, or for a message box that start-up shows first
    // (then started() is false until wait_for_wizard finds the wizard).
    // `program`: the setup program to start; empty: the one built.
    explicit setup_wizard(std::wstring const& desktop_name, std::wstring const& program = L"",
                          std::wstring const& arguments = L"");
    setup_wizard(setup_wizard const&) = delete;
    setup_wizard& operator=(setup_wizard const&) = delete;
    ~setup_wizard();

    bool started() const { return frame_ != nullptr; }
    bool wait_for_wizard();
    std::wstring const& desktop_name() const { return desktop_name_; }
    // A message box shown before the wizard; null when there is none.
    HWND start_up_box() const;
    HWND frame() const { return frame_; }

    // The page shown: its template id (IDD_START ...), 0 when none is.
    int page_shown() const;
    HWND page() const;
    // The window of a page, shown or not.
    HWND page_window(int page_template) const;
    // The text of a control of the frame or of the page shown.
    std::wstring frame_text(int id) const;
    std::wstring page_text(int id) const;
    bool frame_button_enabled(int id) const;
    HWND page_item(int id) const;

    // A frame button clicked (Next is IDOK, Back IDC_BACK, Exit IDCANCEL);
    // returns once the wizard has handled it.
    void click(int id);
    // The same for a click that may open a message box or end the program:
    // returns at once.
    void click_then_look(int id);
    // Install clicked on the install page; waits until the installation has
    // run (at most `wait_ms`) and returns the status line it left.
    std::wstring install(DWORD wait_ms = 300000);
    // A check box or radio button of the page clicked.
    void click_page_button(int id);
    // Text typed into an edit box of the page, replacing what it held.
    void type_into(int id, std::wstring const& text);
    // A key pressed in the language list (VK_DOWN, VK_RETURN), or its entry
    // at `position` chosen as the list reports a choice made with the mouse.
    void press_in_language_list(WPARAM key);
    void choose_language_at(int position);
    int language_list_selection() const;

    // The message box the setup program shows; null when none appears in
    // `wait_ms`.
    HWND wait_for_message_box(DWORD wait_ms = 30000) const;
    // A dialog owned by the wizard (a message box or the About box).
    HWND wait_for_owned_dialog(DWORD wait_ms = 30000) const;
    // Presses `button` of the box and waits until it is gone.
    void answer(HWND box, int button);

    // Waits until `done` is true; false when `wait_ms` passed first.
    static bool wait_until(std::function<bool()> const& done, DWORD wait_ms = 30000);
    // Waits until the setup program has ended; its exit code, or -1 when it
    // did not end in time.
    long wait_for_exit(DWORD wait_ms = 30000);

    // A screenshot of the wizard (or of `window`) under screenshots/<name>.png.
    bool screenshot(std::wstring const& name, HWND window = nullptr) const;

private:
    HWND find_frame() const;

    std::wstring desktop_name_;
    HDESK original_desktop_ = nullptr;
    HDESK desktop_ = nullptr;
    kiv::kernel_handle setup_process_;
    HWND frame_ = nullptr;
};
