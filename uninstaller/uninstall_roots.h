// The folders in which the uninstaller may act on its log's records.
#pragma once

#include "uninstaller/uninstall_plan.h"

#include <string>
#include <vector>

#ifdef _WIN32
// The running uninstaller's path with its folder taken by final path
// (kiv::folder_final_path), so that a start through a short name, a
// substituted drive or another drive letter for the same folder finds the
// same records inside its roots as a start from the registered path; the
// module's path as it stands when the folder cannot be opened.
std::wstring own_program_path(std::wstring const& module);

// For the uninstaller at `program`: its own folder (the installation
// folder), the maker's folders of the machine's and the user's application
// data, the desktops and the documents (where samples go), and the Start
// menu's programs folders for shortcuts. Each shell folder counts as the
// system names it and by its final path.
std::vector<uninstall_root> uninstall_roots(std::wstring const& program);
#endif
