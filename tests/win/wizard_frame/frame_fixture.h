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

    HWND frame = nullptr;
};
