#include "payload/users_grant_policy.h"

#include "guarded_files/link_guard.h"

users_grant_decision decide_users_grant(std::wstring const& path, folder_scope scope) {
    if (scope == folder_scope::per_user) return users_grant_decision::personal;
    if (kiv::owned_by_administrators(path) != true) return users_grant_decision::foreign_owner;
    return users_grant_decision::grant;
}
