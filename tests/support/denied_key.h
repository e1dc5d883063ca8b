// Denies everyone some rights on a registry key for the life of the object
// (a deny entry before an allow-all entry in its DACL), and says whether the
// registry keeps to it: Wine's may not, and a test that needs the denial
// then has nothing to show.
#pragma once

#include <windows.h>

#include <sddl.h>

#include <string>

class denied_key {
public:
    // `key` is open with WRITE_DAC; `rights` a mask of KEY_ rights.
    denied_key(HKEY key, DWORD rights) : key_(key) {
        wchar_t mask[16];
        wsprintfW(mask, L"0x%lx", rights);
        std::wstring const sddl = std::wstring(L"D:(D;;") + mask + L";;;WD)(A;;KA;;;WD)";
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
            applied_ = RegSetKeySecurity(key_, DACL_SECURITY_INFORMATION, descriptor) == ERROR_SUCCESS;
            LocalFree(descriptor);
        }
    }
    denied_key(denied_key const&) = delete;
    denied_key& operator=(denied_key const&) = delete;
    ~denied_key() {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (applied_ && ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;KA;;;WD)", SDDL_REVISION_1,
                                                                             &descriptor, nullptr)) {
            RegSetKeySecurity(key_, DACL_SECURITY_INFORMATION, descriptor);
            LocalFree(descriptor);
        }
    }
    bool applied() const { return applied_; }

private:
    HKEY key_;
    bool applied_ = false;
};
