// The folder chooser behind the options page's Browse button: the shell's
// folder dialog, with every chosen folder made to end with a given tail
// ("Lumenix 8"), and typed folders that do not exist yet accepted once they
// are valid paths.
#pragma once

#include <windows.h>

#include <string>

// The folder the user chose, starting at `initial_path`; `tail` is the
// folder name every chosen folder ends with (none when empty or not a valid
// name) and `title` the prompt. Empty when the user cancelled or the dialog
// could not be shown.
std::wstring browse_for_folder(std::wstring const& initial_path, std::wstring const& tail,
                               std::wstring const& title);
