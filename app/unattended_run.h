// A run without a person at the screen: "/quiet" (no window) or "/passive"
// (the status line and the progress bar), and the box that "/?" shows.
#pragma once

#include "product/run_command.h"

// The whole installation as the command line asks, with nothing asked of
// anyone; returns the exit code (run_exit_code).
int run_unattended(setup_command const& command);

// The box that lists the options; returns 0.
int show_command_help();
