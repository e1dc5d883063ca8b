// The shell's known folders, the standard folders that the wizard proposes,
// and the running program's own path.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <functional>
#include <string>

// Which standard folder: for the installation folder, the Start-menu
// shortcuts and the desktop shortcut.
enum class standard_folder_id { program_files = 0, start_menu_programs = 1, desktop = 2 };

// Told of a lookup's failure, with its HRESULT, by the caller that must
// show it to the user; this layer shows nothing itself.
using folder_failure_report = std::function<void(HRESULT)>;

// Program Files; the all-users Start-menu programs, else the user's; the
// public desktop, else the user's. Empty when none is available; never throws.
// `report` hears the failure of Program Files and of the user's Start-menu
// programs (the desktop has no report).
std::wstring standard_folder(standard_folder_id which, folder_failure_report const& report = {});

// The known folder's path (not checked for existence); empty on failure, and
// then `report`, when given, hears why.
std::wstring known_folder(REFKNOWNFOLDERID folder_id, folder_failure_report const& report = {});

// The known folder's path; a failure throws std::system_error with its HRESULT.
std::wstring known_folder_or_throw(REFKNOWNFOLDERID folder_id);

// The user's documents folder, looked up once per process.
std::wstring documents_folder();

// The full path of the running program.
std::wstring program_path();
