// The profile folder of the user this process runs as, as the machine
// knows it (Windows only).
#pragma once

#include <string>

namespace kiv {

// The profile folder of the process's user: "ProfileImagePath" under the
// machine's profile list for the user's SID, which only administrators may
// change; never the user's own registry or environment, which the user's
// programs may change without elevation. "%SystemDrive%" at its start
// stands for the drive of the Windows folder; any other variable leaves
// the profile unknown. Empty when it is unknown.
std::wstring user_profile_folder();

}  // namespace kiv
