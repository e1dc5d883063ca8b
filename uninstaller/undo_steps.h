// Carrying out the uninstaller's steps on the machine. Nothing that fails
// stops the rest: every failure is collected for the final message.
#pragma once

#include "uninstaller/uninstall_plan.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Carries out `steps` (plan_uninstall). `log_written`: the last write time
// of the uninstall log (for the shared data files). Returns how many of the
// created folders above the running uninstaller wait for its end.
std::size_t carry_out(std::vector<undo_step> const& steps, std::optional<std::uint64_t> log_written,
                      uninstall_outcome& outcome);

// Deletes the registered path of the product's main program once the program
// is gone (a program that could not be removed keeps its record, so that a
// later installation still finds it).
void forget_removed_product(uninstall_outcome& outcome);

// The last write time of a file; none when it cannot be read.
std::optional<std::uint64_t> last_write_time(std::wstring const& path);
