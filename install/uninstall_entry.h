// The product's entry in Windows' list of installed programs.
#pragma once

#include "undo/uninstall_log.h"
#include "winsys/registry.h"

#include <string>

// Writes the thirteen values of the product's key below the machine's
// Uninstall key (in the 32-bit view), recorded in the uninstall log `log`
// with a backup of the key when it exists already. False when the
// Uninstall key is missing or a registry error stopped the writing (values
// written before it stay; the record then stays not done).
bool write_uninstall_entry(kiv::uninstall_log& log, std::wstring const& uninstaller_path,
                           std::wstring const& main_program_path);

// How the product's key below the Uninstall key is reached for its values:
// opened (null when it is missing) or, with `create`, created. A test puts
// in a key that refuses the writing, which Wine's registry cannot be told
// to do (it keeps no DACLs on keys); nullptr restores the registry's own.
// Returns the previous one.
using uninstall_entry_opener = kiv::registry_key (*)(kiv::registry_key const& uninstall, std::wstring const& name,
                                                     bool create);
uninstall_entry_opener replace_uninstall_entry_opener(uninstall_entry_opener opener) noexcept;
