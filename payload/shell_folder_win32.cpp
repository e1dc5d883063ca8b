#include "payload/shell_folder.h"

#include "winsys/user_profile.h"
#include "winsys/window_helpers.h"

#include <windows.h>
#include <shlobj.h>

std::wstring system_shell_folder(int csidl) {
    // The shell would answer the profile from the user's environment.
    if (csidl == csidl::profile) return kiv::user_profile_folder();
    // The answer counts only by the buffer: the result code is not examined,
    // and nothing is created (no CSIDL_FLAG_CREATE). The owner window is the
    // one any dialog the shell shows for the lookup belongs to.
    wchar_t buffer[MAX_PATH] = {};
    SHGetFolderPathW(find_owner_window(), csidl, nullptr, SHGFP_TYPE_CURRENT, buffer);
    return buffer;
}
