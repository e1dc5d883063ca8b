/*
 * Tests the profile before the owner, so a path inside the profile is personal whoever owns it.
 */
#include "install/users_grant_policy.h"

#include "winsys/link_guard.h"

users_grant_decision decide_users_grant(std::wstring const& path, std::wstring const& profile) {
    if (!profile.empty() && kiv::is_inside(profile, path)) return users_grant_decision::personal;
    if (kiv::owned_by_administrators(path) != true) return users_grant_decision::foreign_owner;
    return users_grant_decision::grant;
}
