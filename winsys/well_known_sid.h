// The well-known security identifiers that the installer grants or tests.
#pragma once

#include "winsys/owner.h"

#include <windows.h>


namespace kiv {

enum class well_known_sid {
    everyone,        // S-1-1-0
    administrators,  // S-1-5-32-544
    users,           // S-1-5-32-545
    local_system,    // S-1-5-18
    owner_rights,    // S-1-3-4: stands for the object's owner in a DACL
    creator_owner,   // S-1-3-0: stands for the creator of an object that inherits the entry
    trusted_installer,  // S-1-5-80-956008885-...: the owner of Windows' own files
};

// One SID from AllocateAndInitializeSid, freed with FreeSid when it goes out
// of scope (a failure to free is ignored).
struct sid_traits {
    using handle_type = PSID;
    static constexpr PSID empty = nullptr;
    static bool valid(PSID sid) noexcept { return sid != nullptr; }
    static void free(PSID sid) noexcept;
};

using owned_sid = owner<sid_traits>;

// Throws a long HRESULT when the SID cannot be built.
owned_sid make_well_known_sid(well_known_sid kind);

}  // namespace kiv
