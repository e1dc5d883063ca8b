// The well-known security identifiers that the installer grants or tests.
#pragma once

#include <windows.h>

#include <utility>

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
class owned_sid {
public:
    owned_sid() = default;
    explicit owned_sid(PSID sid) : sid_(sid) {}
    owned_sid(owned_sid&& other) noexcept : sid_(std::exchange(other.sid_, nullptr)) {}
    owned_sid& operator=(owned_sid&& other) noexcept {
        std::swap(sid_, other.sid_);
        return *this;
    }
    owned_sid(owned_sid const&) = delete;
    owned_sid& operator=(owned_sid const&) = delete;
    ~owned_sid();

    PSID get() const { return sid_; }

private:
    PSID sid_ = nullptr;
};

// Throws a long HRESULT when the SID cannot be built.
owned_sid make_well_known_sid(well_known_sid kind);

}  // namespace kiv
