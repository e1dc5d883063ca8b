// The uninstaller's run: the language of the installation, the user's
// confirmation, the refusal while the product runs, the undoing of the
// uninstall log's records, the final message (or, for "/quiet", the
// report), and the removal of the
// uninstaller itself.
#pragma once

#include "product/run_command.h"

// The whole run; its exit code: uninstall_exit_code with a person at the
// screen, run_exit_code for "/quiet", where nothing is asked.
int run_uninstaller(uninstall_command const& command);
