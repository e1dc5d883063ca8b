#include "install/shell_folder.h"

#include <windows.h>
#include <shlobj.h>

std::wstring system_shell_folder(int csidl) {
    // The answer counts only by the buffer: the result code is not examined,
    // and nothing is created (no CSIDL_FLAG_CREATE).
    wchar_t buffer[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer);
    return buffer;
}
