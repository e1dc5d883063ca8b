/*
 * Decides by scope first and by owner second, so a path in a per-user folder is never asked for
 * its owner. Only an owner confirmed as the administrators leads to a grant.
 */
#include "payload/users_grant_policy.h"

#include "guarded_files/link_guard.h"
#include "winsys/trace.h"

#include <optional>

users_grant_decision decide_users_grant(std::wstring const& path, folder_scope scope) {
    if (scope == folder_scope::per_user) return users_grant_decision::personal;
    // An empty optional also differs from true, so an unknown owner is refused like a foreign one;
    // testing `owned` itself then only picks the message.
    if (std::optional<bool> const owned = kiv::owned_by_administrators(path); owned != true) {
        kiv::trace_warning(L"\"" + path + (owned ? L"\" is not opened to all users: its owner is not the administrators"
                                                 : L"\" is not opened to all users: its owner cannot be told"));
        return users_grant_decision::foreign_owner;
    }
    return users_grant_decision::grant;
}
