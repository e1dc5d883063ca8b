// Keys as the keyboard sends them, for the tests that drive the wizard with
// real keystrokes.
#pragma once

#include <windows.h>

#include <vector>

// One key, or keys held together (the first ones down until the last is
// pressed), sent through the system's input queue.
inline void send_keys(std::vector<WORD> const& keys) {
    std::vector<INPUT> inputs;
    for (WORD key : keys) {
        INPUT down{};
        down.type = INPUT_KEYBOARD;
        down.ki.wVk = key;
        inputs.push_back(down);
    }
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        INPUT up{};
        up.type = INPUT_KEYBOARD;
        up.ki.wVk = *key;
        up.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(up);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// The key of a character on the keyboard's layout; 0 when it has none.
inline WORD key_of(wchar_t c) {
    wchar_t lower = c;
    CharLowerBuffW(&lower, 1);
    SHORT const scanned = VkKeyScanW(lower);
    return scanned == -1 ? 0 : static_cast<WORD>(scanned & 0xFF);
}
