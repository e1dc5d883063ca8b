#include "payload/payload_destinations.h"

#include "guarded_files/users_access.h"

// A failure leaves the folder with its inherited rights. Shared folders lie
// in all-users folders only (payload_destinations).
users_grant_decision grant_users_shared_folder_access(std::wstring const& base, std::wstring const& folder) {
    users_grant_decision const decision = decide_users_grant(folder, folder_scope::all_users);
    if (decision == users_grant_decision::grant)
        kiv::grant_users_access_below(base, folder, kiv::shared_folder_entries);
    return decision;
}
