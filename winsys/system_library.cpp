#include "winsys/system_library.h"

#include <string>

namespace kiv {

HMODULE load_system_library(wchar_t const* name) {
    if (HMODULE module = GetModuleHandleW(name)) return module;
    if (HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) return module;
    // A system without the search flags: the full path in the system folder.
    wchar_t folder[MAX_PATH];
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    std::wstring path = std::wstring(folder, length) + L'\\' + name;
    return LoadLibraryExW(path.c_str(), nullptr, 0);
}

bool restrict_library_search() noexcept {
    if (SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) return true;
    SetDllDirectoryW(L"");
    return false;
}

HMODULE load_library(wchar_t const* path) {
    if (HMODULE module = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)) return module;
    return LoadLibraryExW(path, nullptr, 0);
}

}  // namespace kiv
