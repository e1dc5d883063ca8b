// What keyboard and screen-reader users need of some standard controls that
// the controls do not do by themselves, and the events that tell a screen
// reader of changes it cannot see.
#pragma once

#include <windows.h>

namespace kiv {

// A read-only multiline edit box (a log) keeps the arrow keys for scrolling
// and leaves Tab, Enter and Escape to its dialog: a multiline edit box asks
// for every key, and would hand Tab and Escape to its own parent, which for
// a page inside a frame has nothing to move to. When it gets the focus, its
// caret is at the end of its text and nothing is selected.
void leave_dialog_keys_to_dialog(HWND edit);

// The inner combo box of a ComboBoxEx answers WM_GETTEXT with the text of
// its chosen item. It is owner-drawn and holds item pointers, not strings,
// so a screen reader would otherwise read a pointer as text.
void tell_chosen_item_as_text(HWND combo_box_ex);

// NotifyWinEvent for `window`'s client object (EVENT_OBJECT_NAMECHANGE for a
// changed text, EVENT_OBJECT_VALUECHANGE for a changed value,
// EVENT_SYSTEM_ALERT for a text that a screen reader speaks at once).
void raise_win_event(DWORD event, HWND window);

// Tests hear every event raise_win_event raises (null: none hears them).
using win_event_listener = void (*)(DWORD event, HWND window);
void listen_to_win_events(win_event_listener listener);

}  // namespace kiv
