#include "payload/payload_destinations.h"

// Without Windows there are no rights to give.
users_grant_decision grant_users_shared_folder_access(std::wstring const&, std::wstring const&) {
    return users_grant_decision::grant;
}
