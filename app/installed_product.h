// What start-up takes over into the session from an earlier installation,
// and the folders' defaults where it gives none.
#pragma once

#include "winsys/known_folders.h"

#include <string>

class install_session;

// Compares the program at `registered_program` (empty: none) with this
// installer's version, and takes over the folders from the earlier log
// when the product is installed in the same or an older version.
void examine_installed_product(install_session& session, std::wstring const& registered_program);

// The default installation and shortcut folders where none was taken over.
// False when a standard folder is unknown (`report` has heard why).
bool set_default_folders(install_session& session, folder_failure_report const& report);
