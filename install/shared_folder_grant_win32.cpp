#include "install/payload_destinations.h"

#include "guarded_files/users_access.h"

#include <windows.h>

// Full control for the local Users group, inherited by files and folders
// below; a failure leaves the folder with its inherited rights. Shared
// folders lie in all-users folders only (payload_destinations).
users_grant_decision grant_users_full_control(std::wstring const& folder) {
    users_grant_decision const decision = decide_users_grant(folder, folder_scope::all_users);
    if (decision == users_grant_decision::grant)
        kiv::grant_users_access(folder, 0x1F01FF, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
    return decision;
}
