// The wizard's frame created in the test program itself, from the program's
// own templates and string tables (linked into the test program), as a
// modeless window: the test sends it what a user's clicks send and reads
// the session and the windows back at once.
#pragma once

#include "install/install_session.h"
#include "resources/resource_ids.h"
#include "ui/basic_dialog.h"
#include "ui/dlg_main.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// The lines `control`'s text needs when it wraps at the control's width, in
// its font, and the lines its height holds.
struct wrapped_lines {
    int needed = 0;
    int room = 0;
};
wrapped_lines lines_of(HWND control);

// Texts of windows of this process.
std::wstring text_of(HWND window);
std::wstring item_text(HWND dialog, int id);

// Each test starts without a remembered window size.
void forget_installer_size();

// The session as start-up leaves it for a first installation in English.
void reset_session();

// What a message box showed and which button answered it.
struct answered_box {
    bool shown = false;
    std::wstring caption;
    std::wstring text;
};

// Runs `action` on this thread; another thread waits for a message box of
// this thread (10 seconds at most), reads it and presses `button`.
answered_box answer_box(int button, std::function<void()> const& action);

// What a screen reader's hook hears from this process while it lives: the
// WinEvents that the system and the program raise, in order, each with
// whether its window was visible then and the window's text then.
struct heard_event {
    DWORD event = 0;
    HWND window = nullptr;
    LONG object = 0;
    bool visible = false;
    std::wstring text;
};
class event_hook {
public:
    event_hook();
    ~event_hook();
    event_hook(event_hook const&) = delete;
    event_hook& operator=(event_hook const&) = delete;

    // The events heard since the last clear, `event` alone when given.
    std::vector<heard_event> heard(DWORD event = 0) const;
    void clear();

private:
    HWINEVENTHOOK hook_ = nullptr;
};

// Real keystrokes (SendInput), one key or keys held together, to the
// foreground window `frame` of this thread; its messages are then let
// through, the dialog keys included, for a while.
void press_keys(HWND frame, std::vector<WORD> const& keys);
// Lets this thread's messages through for `ms` milliseconds, the dialog
// keys of `frame` included.
void pump_for(HWND frame, DWORD ms);

class frame_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the frame (again) with the session as it is.
    void create_frame();
    void destroy_frame();

    // A click of a frame button, as the button sends it.
    void click(int id);
    HWND page(int index) const;
    HWND page_item(int index, int id) const { return GetDlgItem(page(index), id); }
    int shown_page() const;
    bool enabled(int id) const { return IsWindowEnabled(GetDlgItem(frame, id)) != FALSE; }
    // A click on a check box or radio button of a page.
    void click_page_button(int index, int id) const { SendMessageW(page_item(index, id), BM_CLICK, 0, 0); }
    // The frame made again for a reinstallation in `language`.
    void create_reinstallation_frame_in(int language);

    HWND frame = nullptr;
};
