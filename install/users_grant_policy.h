// When the elevated installer may open a file or folder to the local Users
// group. Rights given to everyone on something that another user made, or
// on the installing administrator's own profile, would hand that person or
// everyone a way into files that are not theirs.
#pragma once

#include <string>

enum class users_grant_decision {
    grant,
    personal,       // below the installing user's own profile: left as it is
    foreign_owner,  // made by someone other than the administrators: used, not opened
};

// The decision for the existing `path`, with `profile` the installing user's
// profile folder (empty when there is none). What this run created belongs
// to the administrators, who run it; so does what an earlier installation
// made. An owner that cannot be told counts as foreign.
users_grant_decision decide_users_grant(std::wstring const& path, std::wstring const& profile);
