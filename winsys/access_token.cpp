#include "winsys/access_token.h"

#include "winsys/advapi32.h"
#include "winsys/advapi32_binding.h"
#include "winsys/kernel_handle.h"
#include "winsys/well_known_sid.h"

namespace kiv {

namespace {

static_assert(sizeof(TOKEN_PRIVILEGES) == 16, "a one-entry privilege record");
static_assert(sizeof(PRIVILEGE_SET) == 20, "a one-entry privilege set");

// Membership of Administrators in the calling thread's effective token (a
// null token): a group present only for deny, as in a filtered token under
// User Account Control, answers false.
bool administrators_member() {
    owned_sid administrators = make_well_known_sid(well_known_sid::administrators);
    BOOL member = FALSE;
    advapi32::CheckTokenMembership(nullptr, administrators.get(), &member);
    return member != FALSE;
}

// The thread impersonates its own process while it lives, if it could.
class self_impersonation {
public:
    self_impersonation() {
        try {
            active_ = advapi32::ImpersonateSelf() != FALSE;
        } catch (long) {
            active_ = false;
        }
    }
    self_impersonation(self_impersonation const&) = delete;
    self_impersonation& operator=(self_impersonation const&) = delete;
    ~self_impersonation() {
        if (active_) advapi32::RevertToSelf();
    }

private:
    bool active_ = false;
};

constexpr DWORD access_read = 1;
constexpr DWORD access_write = 2;

// Whether the thread's token passes an access check against a descriptor
// that grants read and write to Administrators alone.
bool administrators_pass_access_check() {
    self_impersonation impersonation;
    kernel_handle token;
    advapi32::OpenThreadToken(GetCurrentThread(), FALSE, token.out());
    owned_sid administrators = make_well_known_sid(well_known_sid::administrators);

    DWORD const acl_size = sizeof(ACL) + sizeof(ACE_HEADER) + sizeof(ACCESS_MASK) +
                           advapi32::GetLengthSid(administrators.get());
    heap_block dacl(acl_size);
    advapi32::InitializeAcl(dacl.as<ACL>(), acl_size);
    advapi32::AddAccessAllowedAce(dacl.as<ACL>(), access_read | access_write, administrators.get());

    heap_block descriptor = advapi32::InitializeSecurityDescriptor();
    advapi32::SetSecurityDescriptorDacl(descriptor.get(), TRUE, dacl.as<ACL>(), FALSE);
    advapi32::SetSecurityDescriptorGroup(descriptor.get(), administrators.get(), FALSE);
    advapi32::SetSecurityDescriptorOwner(descriptor.get(), administrators.get(), FALSE);
    if (!advapi32::IsValidSecurityDescriptor(descriptor.get())) throw_hresult(E_UNEXPECTED);

    GENERIC_MAPPING mapping{access_read, access_write, 0, access_read | access_write};
    PRIVILEGE_SET privileges{};
    DWORD privileges_length = sizeof privileges;
    DWORD granted = 0;
    BOOL status = FALSE;
    advapi32::AccessCheck(descriptor.get(), token.get(), access_read, &mapping, &privileges, &privileges_length,
                          &granted, &status);
    return status != FALSE;
}

// AdjustTokenPrivileges returns TRUE also when it assigned nothing
// (ERROR_NOT_ALL_ASSIGNED): only a clean last error counts as success.
void adjust_privileges(HANDLE token, TOKEN_PRIVILEGES* new_state, DWORD length, TOKEN_PRIVILEGES* previous_state,
                       DWORD* return_length) {
    advapi32::AdjustTokenPrivileges(token, FALSE, new_state, length, previous_state, return_length);
    if (GetLastError() != ERROR_SUCCESS) throw_last_error();
}

}  // namespace

bool is_administrator() {
    try {
        return administrators_member();
    } catch (long) {
    }
    try {
        return administrators_pass_access_check();
    } catch (long) {
        return false;
    }
}

bool set_privilege(wchar_t const* name, bool enable) {
    try {
        kernel_handle token;
        advapi32::OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.out());
        LUID luid{};
        advapi32::LookupPrivilegeValueW(nullptr, name, &luid);

        // Learn the current state; the answer comes back in `previous`.
        TOKEN_PRIVILEGES query{1, {{luid, 0}}};
        TOKEN_PRIVILEGES previous{};
        DWORD previous_length = sizeof previous;
        adjust_privileges(token.get(), &query, sizeof query, &previous, &previous_length);

        previous.PrivilegeCount = 1;
        previous.Privileges[0].Luid = luid;
        if (enable)
            previous.Privileges[0].Attributes |= SE_PRIVILEGE_ENABLED;
        else
            previous.Privileges[0].Attributes &= ~DWORD{SE_PRIVILEGE_ENABLED};
        adjust_privileges(token.get(), &previous, previous_length, nullptr, nullptr);
        return true;
    } catch (long) {
        return false;
    }
}

}  // namespace kiv
