/*
 * Finds a module's path by retrying with a larger buffer.
 */
#include "winsys/module_path.h"

namespace kiv {

std::wstring module_file_name(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        // A cut-off path fills the buffer. Sizes double from 260 to 33280, which exceeds the
        // longest Windows path.
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

}  // namespace kiv
