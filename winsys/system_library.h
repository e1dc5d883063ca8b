// Loading of system and other libraries by name.
#pragma once

#include <windows.h>

namespace kiv {

// A library of the Windows system folder: the module already loaded under
// that name, else the library loaded from the system folder only (never from
// the program's folder or the search path, where a planted copy could wait).
// Null when it cannot be had. The module is never freed.
HMODULE load_system_library(wchar_t const* name);

// Restricts the search for libraries loaded by name, in this process and
// by every library in it, to the system folder: the program's own folder (a
// downloads folder, where a planted copy of a system library may lie) and
// the current folder are never searched. Where the system cannot restrict
// the search to that folder, at least the current folder is dropped. False
// in that case.
bool restrict_library_search() noexcept;

// Loads the library at `path` (give a full path) with the default safe search
// for its own dependencies, else with the standard search. The caller frees it.
HMODULE load_library(wchar_t const* path);

}  // namespace kiv
