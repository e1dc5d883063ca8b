// Carrying out the uninstaller's steps on the machine. Nothing that fails
// stops the rest: every failure is collected for the final message.
#pragma once

#include "records/file_sums.h"
#include "uninstaller/uninstall_plan.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Carries out `steps` (plan_uninstall), all but the Uninstall key, which
// goes last (remove_own_uninstall_key), and the uninstaller with the folders
// that hold it, which wait for its end (self_removal.h). `sums`: the
// companion of the log (for the data files, the samples and every other file
// outside the installation folder).
void carry_out(std::vector<undo_step> const& steps, std::optional<kiv::file_sums> const& sums,
                      uninstall_outcome& outcome);

// Deletes the product's Uninstall key when its "UninstallString" names
// `own_program`; another installation's key, or one whose uninstaller
// cannot be read, is kept.
void remove_own_uninstall_key(std::wstring const& own_program, uninstall_outcome& outcome);

// Deletes the registered path of the product's main program once the program
// is gone (a program that could not be removed keeps its record, so that a
// later installation still finds it).
void forget_removed_product(uninstall_outcome& outcome);

