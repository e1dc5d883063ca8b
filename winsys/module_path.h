// Paths of loaded modules.
#pragma once

#include <windows.h>

#include <string>

namespace kiv {

// The full path of `module` (null: the running program); empty on failure.
std::wstring module_file_name(HMODULE module);

}  // namespace kiv
