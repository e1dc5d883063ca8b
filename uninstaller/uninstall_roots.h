// The folders in which the uninstaller may act on its log's records.
#pragma once

#include "uninstaller/uninstall_plan.h"

#include <string>
#include <vector>

#ifdef _WIN32
// For the uninstaller at `program` (its folder by final path: see
// installation_folder.h): its own folder (the installation
// folder), the maker's folders of the machine's and the user's application
// data, the desktops and the documents (where samples go), and the Start
// menu's programs folders for shortcuts. Each shell folder counts as the
// system names it and by its final path.
std::vector<uninstall_root> uninstall_roots(std::wstring const& program);
#endif
