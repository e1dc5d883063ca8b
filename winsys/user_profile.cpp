/*
 * Finds the profile folder by way of the process token: the user's SID in text form names a subkey
 * of the machine's profile list, and the path is read from there. A step that fails yields an
 * empty string, which ends the search.
 */
#include "winsys/user_profile.h"

#include "winsys/kernel_handle.h"
#include "winsys/registry.h"

#include <windows.h>
#include <sddl.h>

#include <cwctype>
#include <exception>
#include <vector>

namespace kiv {

namespace {

// The SID of the process's user in its text form; empty when unknown.
std::wstring process_user_sid() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
    kernel_handle const token(raw);
    DWORD size = 0;
    // Expected to fail: without a buffer it only reports the bytes needed.
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size == 0) return {};
    // Rounded up to whole elements: 45 bytes take 12. The SID itself lies in this buffer, so it
    // must outlive the conversion below.
    std::vector<DWORD> buffer((size + sizeof(DWORD) - 1) / sizeof(DWORD));
    if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return {};
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER const*>(buffer.data())->User.Sid, &text)) return {};
    std::wstring sid(text);
    // ConvertSidToStringSidW allocates the text, and LocalFree is its matching release.
    LocalFree(text);
    return sid;
}

bool starts_with_ignoring_case(std::wstring const& text, std::wstring_view start) {
    if (text.size() < start.size()) return false;
    for (std::size_t i = 0; i < start.size(); ++i)
        if (std::towlower(text[i]) != std::towlower(start[i])) return false;
    return true;
}

}  // namespace

std::wstring user_profile_folder() {
    std::wstring const sid = process_user_sid();
    if (sid.empty()) return {};
    std::wstring path;
    try {
        registry_key const key = open_key(registry_root::local_machine_64,
                                          L"Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\" + sid);
        if (!key || !read_string(key, L"ProfileImagePath", path)) return {};
    } catch (std::exception const&) {
        return {};
    }
    constexpr std::wstring_view system_drive = L"%SystemDrive%";
    if (starts_with_ignoring_case(path, system_drive)) {
        wchar_t windows[MAX_PATH + 1];
        UINT const n = GetSystemWindowsDirectoryW(windows, MAX_PATH + 1);
        // The call returns 0 on failure and the size needed when the buffer is too small. With
        // "C:\Windows", "%SystemDrive%\Users\x" becomes "C:\Users\x".
        if (n < 2 || n > MAX_PATH || windows[1] != L':') return {};
        path.replace(0, system_drive.size(), std::wstring(windows, 2));
    }
    if (path.find(L'%') != std::wstring::npos) return {};
    return path;
}

}  // namespace kiv
