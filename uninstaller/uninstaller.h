// The uninstaller's run: the language of the installation, the refusal
// outside its registered installation folder, the user's confirmation, the
// refusal while the product runs, the undoing of the uninstall log's
// records, the removal of the uninstaller itself (what waits for its end
// handed to its clean-up copy), and the final message (or, for "/quiet", the
// report).
#pragma once

#include "product/run_command.h"
#include "uninstaller/uninstall_plan.h"

// The texts of the final message in the current language.
report_texts final_texts();

// The whole run; its exit code: uninstall_exit_code with a person at the
// screen, run_exit_code for "/quiet", where nothing is asked.
int run_uninstaller(uninstall_command const& command);
