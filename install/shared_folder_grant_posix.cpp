#include "install/payload_destinations.h"

// Without Windows there is no Users group to open folders to.
void grant_users_full_control(std::wstring const&) {}
