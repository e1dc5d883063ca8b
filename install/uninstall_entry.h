// The product's entry in Windows' list of installed programs.
#pragma once

#include "undo/uninstall_log.h"

#include <string>

// Writes the thirteen values of the product's key below the machine's
// Uninstall key (in the 32-bit view), recorded in the uninstall log `log`
// with a backup of the key when it exists already. False when the
// Uninstall key is missing or a registry error stopped the writing (values
// written before it stay; the record then stays not done).
bool write_uninstall_entry(kiv::uninstall_log& log, std::wstring const& uninstaller_path,
                           std::wstring const& main_program_path);
