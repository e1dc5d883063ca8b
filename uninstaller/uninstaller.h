// The uninstaller's run: the language of the installation, the user's
// confirmation, the refusal while the product runs, the undoing of the
// uninstall log's records, the final message and the removal of the
// uninstaller itself.
#pragma once

// The whole run; its exit code (uninstall_exit_code).
int run_uninstaller();
