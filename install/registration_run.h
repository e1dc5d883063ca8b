// The run of the installed program that registers its file classes.
#pragma once

#include <string>

class install_session;

// Records the class registration in the session's uninstall log and runs
// the main program with " /Register /Background" (and the earlier version
// on an update) at high priority, without activating its window, waiting
// for it without time limit. The session's setup mutex is given up while
// it runs, so that the program may take it. True when the program ended
// with -10; the shell is then told that associations changed.
bool run_registration(std::wstring const& main_program, install_session& session);
