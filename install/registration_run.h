// The run of the installed program that registers its file classes.
#pragma once

#include <string>

class install_session;

namespace kiv {
class folder_chain;
}

// Records the class registration in the session's uninstall log and runs
// the main program with " /Register /Background" (and the earlier version
// on an update) at high priority, without activating its window, waiting
// for it without time limit. The program is started from the held
// installation folder (`install_folder`, the end of a complete chain): its
// folders are held from there, the file is opened relative to them and
// held, and started only when its path leads to that file (held_program.h).
// The session's setup mutex is given up while it runs, so that the program
// may take it. True when the program ended with -10; the shell is then told
// that associations changed.
bool run_registration(std::wstring const& main_program, install_session& session,
                      kiv::folder_chain const& install_folder);
