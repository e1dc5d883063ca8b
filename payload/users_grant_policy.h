// When the elevated installer may open a file or folder to the local Users
// group. Rights given to everyone on something that another user made, or
// on a folder of the installing administrator's own, would hand that person
// or everyone a way into files that are not theirs.
#pragma once

#include <string>

// Whose folder the payload's placeholder names: one for all users (the
// all-users data, documents and desktop, the installation folder), or one of
// the installing user's own (the user's application data, documents or
// desktop, and an all-users placeholder that fell back to the user's folder).
// Decided by the placeholder, never by where the path lies: a user's folder
// may be redirected to another drive or a network share.
enum class folder_scope { all_users, per_user };

enum class users_grant_decision {
    grant,
    personal,       // in a folder of the installing user's own: left as it is
    foreign_owner,  // made by someone other than the administrators: used, not opened
};

// The decision for the existing `path` in a folder of `scope`. What this run
// created belongs to the administrators, who run it; so does what an earlier
// installation made. An owner that cannot be told counts as foreign.
users_grant_decision decide_users_grant(std::wstring const& path, folder_scope scope);
