/*
 * Loads libraries from chosen folders and sets process-wide rules for where Windows looks for
 * them. Newer system features are tried first, with a fallback or a false result where they are
 * missing. library_folder_scope adds one folder to the search for as long as it lives.
 */
#include "winsys/system_library.h"

#include <string>

namespace kiv {

std::wstring system_folder_path() {
    wchar_t folder[MAX_PATH];
    UINT const length = GetSystemDirectoryW(folder, MAX_PATH);
    // When the buffer is too small the call returns the size it needs, not 0, so a length of
    // MAX_PATH or more is a failure too.
    return length == 0 || length >= MAX_PATH ? std::wstring() : std::wstring(folder, length);
}

HMODULE load_system_library(wchar_t const* name) {
    // GetModuleHandleW adds no reference, unlike the loads below, so callers must not pass the
    // result to FreeLibrary.
    if (HMODULE module = GetModuleHandleW(name)) return module;
    if (HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) return module;
    // A system without the search flags: the full path in the system folder.
    std::wstring const folder = system_folder_path();
    if (folder.empty()) return nullptr;
    std::wstring path = folder + L'\\' + name;
    return LoadLibraryExW(path.c_str(), nullptr, 0);
}

bool restrict_library_search() noexcept {
    if (SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) return true;
    SetDllDirectoryW(L"");
    return false;
}

bool enforce_redirection_trust() noexcept {
    using set_policy_function = BOOL(WINAPI*)(int policy, void* buffer, SIZE_T length);
    // Looked up at run time, because a direct import would keep the program from starting on a
    // Windows without this function.
    auto const set_policy = reinterpret_cast<set_policy_function>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetProcessMitigationPolicy")));
    if (!set_policy) return false;
    constexpr int redirection_trust_policy = 16;  // ProcessRedirectionTrustPolicy
    DWORD enforce = 1;                             // EnforceRedirectionTrust
    return set_policy(redirection_trust_policy, &enforce, sizeof enforce) != FALSE;
}

HMODULE load_library(wchar_t const* path) {
    // The library's own folder is searched for its dependencies, which requires `path` to be a
    // full path.
    if (HMODULE module =
            LoadLibraryExW(path, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32))
        return module;
    if (GetLastError() != ERROR_INVALID_PARAMETER) return nullptr;  // the flags are known: a real failure
    return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

library_folder_scope::library_folder_scope(wchar_t const* folder) noexcept : cookie_(AddDllDirectory(folder)) {
    // If the folder could not be added, the search order stays as it was and the destructor does
    // nothing.
    if (cookie_) SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_USER_DIRS);
}

library_folder_scope::~library_folder_scope() {
    if (!cookie_) return;
    // Sets the system folder alone, not whatever was in force before the scope.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    RemoveDllDirectory(cookie_);
}

}  // namespace kiv
