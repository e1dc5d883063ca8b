// Substitution of single entry points of the process's advapi32 binding, so
// that the fallbacks of the security code run under test.
#pragma once

#include "winsys/advapi32_binding.h"

#include <windows.h>

// While it lives, `entry` resolves to the test's replacement, or is missing.
class advapi32_substitute {
public:
    template <class Function>
    advapi32_substitute(kiv::advapi32_entry entry, Function* replacement) : entry_(entry) {
        kiv::advapi32_binding::process().substitute(
            entry, reinterpret_cast<FARPROC>(reinterpret_cast<void*>(replacement)));
    }
    static advapi32_substitute missing(kiv::advapi32_entry entry) { return advapi32_substitute(entry); }

    advapi32_substitute(advapi32_substitute&& other) noexcept : entry_(other.entry_) { other.active_ = false; }
    advapi32_substitute(advapi32_substitute const&) = delete;
    advapi32_substitute& operator=(advapi32_substitute const&) = delete;
    ~advapi32_substitute() {
        if (active_) kiv::advapi32_binding::process().restore(entry_);
    }

private:
    explicit advapi32_substitute(kiv::advapi32_entry entry) : entry_(entry) {
        kiv::advapi32_binding::process().substitute(entry, nullptr);
    }

    kiv::advapi32_entry entry_;
    bool active_ = true;
};

// The real export of advapi32.dll, for replacements that watch and forward.
template <class Function>
Function* real_advapi32(char const* name) {
    return reinterpret_cast<Function*>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"advapi32.dll"), name)));
}
