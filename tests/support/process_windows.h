// Finding and answering the dialog windows of another process, as a user
// would: for tests that start the setup program and meet its message boxes.
#pragma once

#include "winsys/window_helpers.h"

#include <windows.h>

#include <string>

struct process_dialog_search {
    DWORD process_id;
    HWND found;
};

inline BOOL CALLBACK find_process_dialog_window(HWND window, LPARAM search_address) {
    auto* search = reinterpret_cast<process_dialog_search*>(search_address);
    DWORD owner_process = 0;
    GetWindowThreadProcessId(window, &owner_process);
    wchar_t class_name[16] = {};
    GetClassNameW(window, class_name, 16);
    if (owner_process != search->process_id || !IsWindowVisible(window) || std::wstring(class_name) != L"#32770")
        return TRUE;
    search->found = window;
    return FALSE;
}

// A visible top-level dialog (a message box or the wizard) of the process;
// null when it shows none.
inline HWND find_process_dialog(DWORD process_id) {
    process_dialog_search search{process_id, nullptr};
    EnumWindows(find_process_dialog_window, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The text of a message box (its static control 0xFFFF).
inline std::wstring message_box_text(HWND box) {
    wchar_t buffer[2048] = {};
    GetDlgItemTextW(box, 0xFFFF, buffer, 2048);
    return buffer;
}

inline void press_button(HWND dialog, int id) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}
