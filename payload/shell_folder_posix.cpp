#include "payload/shell_folder.h"

// Without Windows there is no shell: every folder is unavailable until a
// lookup is substituted (replace_shell_folder_lookup).
std::wstring system_shell_folder(int) { return {}; }
