// SIDs as the tests compare them: "S-1-5-32-545".
#pragma once

#include <windows.h>
#include <sddl.h>

#include <string>

inline std::wstring sid_text(PSID sid) {
    wchar_t* text = nullptr;
    if (!sid || !ConvertSidToStringSidW(sid, &text)) return L"?";
    std::wstring result = text;
    LocalFree(text);
    return result;
}
