// Loading of system and other libraries by name.
#pragma once

#include <windows.h>

#include <string>

namespace kiv {

// The Windows system folder (GetSystemDirectoryW); empty when it cannot be
// had.
std::wstring system_folder_path();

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

// Turns on the process mitigation that makes this process ignore junctions
// and other redirections made by users who are not administrators (Windows
// 11 and recent Windows 10; elsewhere nothing happens: the program's own
// checks of links stand without it). False when it could not be turned on.
bool enforce_redirection_trust() noexcept;

// Loads the library at `path` (give a full path); its own imports are looked
// for in its folder and in the system folder only, never in the program's
// folder (a downloads folder) or on the path. Where the system lacks these
// search flags, its folder takes the place of the program's folder in the
// standard search. The caller frees it.
HMODULE load_library(wchar_t const* path);

// Adds `folder` to the search for libraries loaded by name while it lives
// (AddDllDirectory, with the added folders joining the process's default
// search beside the system folder): for a library that loads a companion of
// its folder by its bare name. Give only a folder that no one but the
// administrators can change. Afterwards the search is the system folder
// alone again. Nothing where the system lacks the calls.
class library_folder_scope {
public:
    explicit library_folder_scope(wchar_t const* folder) noexcept;
    ~library_folder_scope();
    library_folder_scope(library_folder_scope const&) = delete;
    library_folder_scope& operator=(library_folder_scope const&) = delete;

private:
    void* cookie_ = nullptr;
};

}  // namespace kiv
