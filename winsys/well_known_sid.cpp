/*
 * Builds each SID from an identifier authority and its sub-authorities, and returns it in an owner
 * whose release is the FreeSid that matches the allocation.
 */
#include "winsys/well_known_sid.h"

#include "winsys/advapi32.h"

namespace kiv {

// Fits only SIDs from AllocateAndInitializeSid; one allocated in another way must not be put into
// an owned_sid.
void sid_traits::free(PSID sid) noexcept {
    advapi32::FreeSid(sid);
}

owned_sid make_well_known_sid(well_known_sid kind) {
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    SID_IDENTIFIER_AUTHORITY creator = SECURITY_CREATOR_SID_AUTHORITY;
    // The switch has no default, so a new enumerator needs its own case or this stays null.
    PSID sid = nullptr;
    switch (kind) {
    case well_known_sid::everyone:
        // The count says how many of the eight values that follow are used; the rest are passed as
        // zeros.
        advapi32::AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &sid);
        break;
    case well_known_sid::administrators:
        // Groups of the built-in domain take two sub-authorities: the domain (32), then the group
        // (544).
        advapi32::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0,
                                           0, 0, 0, &sid);
        break;
    case well_known_sid::users:
        advapi32::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0, 0,
                                           0, 0, 0, &sid);
        break;
    case well_known_sid::local_system:
        advapi32::AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &sid);
        break;
    case well_known_sid::owner_rights:
        advapi32::AllocateAndInitializeSid(&creator, 1, SECURITY_CREATOR_OWNER_RIGHTS_RID, 0, 0, 0, 0, 0, 0, 0,
                                           &sid);
        break;
    case well_known_sid::creator_owner:
        advapi32::AllocateAndInitializeSid(&creator, 1, SECURITY_CREATOR_OWNER_RID, 0, 0, 0, 0, 0, 0, 0, &sid);
        break;
    case well_known_sid::trusted_installer:
        // A service SID is the service base followed by five numbers that Windows derives from the
        // service's name, hence six.
        advapi32::AllocateAndInitializeSid(&nt, 6, SECURITY_SERVICE_ID_BASE_RID, 956008885u, 3418522649u,
                                           1831038044u, 1853292631u, 2271478464u, 0, 0, &sid);
        break;
    }
    return owned_sid(sid);
}

}  // namespace kiv
