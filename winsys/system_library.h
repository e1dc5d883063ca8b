// Loading of system and other libraries by name.
#pragma once

#include <windows.h>

namespace kiv {

// A library of the Windows system folder: the module already loaded under
// that name, else the library loaded from the system folder only (never from
// the program's folder or the search path, where a planted copy could wait).
// Null when it cannot be had. The module is never freed.
HMODULE load_system_library(wchar_t const* name);

// Loads the library at `path` (give a full path) with the default safe search
// for its own dependencies, else with the standard search. The caller frees it.
HMODULE load_library(wchar_t const* path);

}  // namespace kiv
