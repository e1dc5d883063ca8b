#include "install/payload_destinations.h"

// Without Windows there are no rights to give.
users_grant_decision grant_users_full_control(std::wstring const&) { return users_grant_decision::grant; }
