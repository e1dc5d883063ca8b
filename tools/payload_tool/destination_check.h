// Where the payload tool may write: an archive from anywhere must not put a
// file outside the folders that the tool was given (the installation,
// samples and temporary folders, and the shell's folders, which
// --folders-root puts below one root).
#pragma once

#include "payload/payload_entry.h"

#include <string>
#include <vector>

// Why `entry` (its destination still the folder text of the directory) would
// be written outside those folders, or empty when it stays inside: a
// destination that does not start with a placeholder (an absolute or a
// relative folder), an unknown placeholder (whose folder is relative to the
// current one), a ".." element, or a file name that is "." or "..".
std::string outside_reason(payload_entry const& entry);

// Throws the tool's failure naming the first entry (its number from 1, its
// file name and its destination) that would be written outside.
void check_destinations(std::vector<payload_entry> const& entries);
