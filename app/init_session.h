// The start-up of the installer's session: its checks and the search for an
// earlier installation.
#pragma once

#include <optional>

namespace kiv {
class run_report;
}

// How the start-up ended.
enum class start_result {
    ready,          // the installation may run
    refused,        // a check failed; its message has been shown or reported
    setup_running,  // another setup program of the product holds the setup mutex
};

struct session_start {
    // An unattended run: nothing is asked and no box is shown; what stops
    // the run is written here instead. Null for the wizard.
    kiv::run_report* report = nullptr;
    // A language that the command line chose; it wins over the earlier
    // installation's.
    std::optional<int> language;
};

start_result init_session(session_start const& how);

// The wizard's start-up. False: the program ends (every refusal has shown
// its message already).
bool init_session();
