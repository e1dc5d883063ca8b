// The maker's payload tool: packs the files of a manifest into a payload
// archive, and lists, verifies and extracts archives as the setup program does.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Runs the tool with its arguments (without the program name); `out` gets the
// results, `err` the errors. Returns the exit code: 0 on success, 2 on a
// usage error, 1 on any other failure.
int run_payload_tool(std::vector<std::wstring> const& arguments, std::ostream& out, std::ostream& err);
