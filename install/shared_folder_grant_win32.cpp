#include "install/payload_destinations.h"

// FILE_ALL_ACCESS for the local Users group with OBJECT_INHERIT_ACE |
// CONTAINER_INHERIT_ACE, through the security layer's grant_users_access
// (folder, 0x1F01FF, 3), whose result is not examined.
void grant_users_full_control(std::wstring const& folder) {
    // Not connected yet: the security layer's grant_users_access is being
    // written; until it is merged, shared folders keep their inherited rights.
    (void)folder;
}
