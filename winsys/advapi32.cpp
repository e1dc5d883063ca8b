/*
 * Calls the security functions of advapi32 through pointers from one process-wide binding and
 * turns their failures into exceptions, which callers catch as long. Most wrappers go through
 * checked, so their BOOL is TRUE whenever they return at all. Those that answer a question, such
 * as IsValidSid and EqualSid, return the answer instead, and the two used for clean-up, FreeSid
 * and RevertToSelf, do not throw. Descriptors, lists and SIDs are linked by pointer, so the caller
 * keeps the parts alive as long as the descriptor.
 */
#include "winsys/advapi32.h"

#include "winsys/advapi32_binding.h"

namespace kiv::advapi32 {

namespace {

using entry = advapi32_entry;

template <class Function>
Function* bound(entry e) {
    // Nothing ties the entry to the type: both must name the same system function, or the call
    // goes out with a wrong signature.
    return advapi32_binding::process().function<Function>(e);
}

// Calls a function that reports failure as FALSE with the reason in
// GetLastError(), and throws that reason.
template <class Function, class... Args>
BOOL checked(entry e, Args... args) {
    // The reason is taken at once, before another system call can overwrite it.
    if (!bound<Function>(e)(args...)) throw_last_error();
    return TRUE;
}

// Rejects null as well, since IsValidSid answers FALSE for it.
void require_valid(PSID sid) {
    if (!IsValidSid(sid)) throw_hresult(E_INVALIDARG);
}

}  // namespace

BOOL OpenProcessToken(HANDLE process, DWORD desired_access, HANDLE* token) {
    return checked<decltype(::OpenProcessToken)>(entry::open_process_token, process, desired_access, token);
}

BOOL OpenThreadToken(HANDLE thread, BOOL open_as_self, HANDLE* token) {
    if (bound<decltype(::OpenThreadToken)>(entry::open_thread_token)(thread, TOKEN_QUERY, open_as_self, token))
        return TRUE;
    // Without impersonation the thread has no token, and the process token speaks for it. Another
    // error is thrown: answering with the process's identity could describe a different user than
    // the thread's.
    if (GetLastError() != ERROR_NO_TOKEN) throw_last_error();
    return OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token);
}

// Only the first sub_authority_count values are used: Administrators, S-1-5-32-544, takes a count
// of 2 with 32 and 544, the rest being 0. The SID is released with FreeSid.
BOOL AllocateAndInitializeSid(SID_IDENTIFIER_AUTHORITY* authority, BYTE sub_authority_count,
                              DWORD sub_authority0, DWORD sub_authority1, DWORD sub_authority2,
                              DWORD sub_authority3, DWORD sub_authority4, DWORD sub_authority5,
                              DWORD sub_authority6, DWORD sub_authority7, PSID* sid) {
    return checked<decltype(::AllocateAndInitializeSid)>(
        entry::allocate_and_initialize_sid, authority, sub_authority_count, sub_authority0, sub_authority1,
        sub_authority2, sub_authority3, sub_authority4, sub_authority5, sub_authority6, sub_authority7, sid);
}

DWORD GetLengthSid(PSID sid) {
    // The system function's answer is undefined for an invalid SID, so the check has to come
    // first.
    require_valid(sid);
    return bound<decltype(::GetLengthSid)>(entry::get_length_sid)(sid);
}

BOOL IsValidSid(PSID sid) { return sid && bound<decltype(::IsValidSid)>(entry::is_valid_sid)(sid); }

// FALSE means two different SIDs; an invalid one throws and cannot pass for a difference.
BOOL EqualSid(PSID first, PSID second) {
    require_valid(first);
    require_valid(second);
    return bound<decltype(::EqualSid)>(entry::equal_sid)(first, second);
}

PVOID FreeSid(PSID sid) noexcept {
    try {
        return bound<decltype(::FreeSid)>(entry::free_sid)(sid);
    } catch (long) {
        // The system function returns null on success and the SID on failure; a missing entry is
        // reported in the same way.
        return sid;
    }
}

// "Not a member" arrives as FALSE in is_member, while a question that could not be asked throws;
// is_administrator turns to its second check on the latter.
BOOL CheckTokenMembership(HANDLE token, PSID sid, BOOL* is_member) {
    return checked<decltype(::CheckTokenMembership)>(entry::check_token_membership, token, sid, is_member);
}

BOOL ImpersonateSelf() {
    return checked<decltype(::ImpersonateSelf)>(entry::impersonate_self, SecurityImpersonation);
}

// Called from the destructor of self_impersonation, where an exception would end the process;
// hence FALSE and a last error instead.
BOOL RevertToSelf() noexcept {
    try {
        return bound<decltype(::RevertToSelf)>(entry::revert_to_self)();
    } catch (long) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
}

// Two results: a return means that the check was carried out, and access_status tells whether
// access was granted, so a refusal does not throw. The token must be an impersonation token, which
// is why the caller impersonates itself first, and desired_access must hold no generic rights.
BOOL AccessCheck(PSECURITY_DESCRIPTOR descriptor, HANDLE token, DWORD desired_access,
                 GENERIC_MAPPING* mapping, PRIVILEGE_SET* privileges, DWORD* privileges_length,
                 DWORD* granted_access, BOOL* access_status) {
    return checked<decltype(::AccessCheck)>(entry::access_check, descriptor, token, desired_access, mapping,
                                            privileges, privileges_length, granted_access, access_status);
}

// The length covers the header and the entries still to be added: for one entry with the 16-byte
// Administrators SID, 8 + 4 + 4 + 16 = 32 bytes.
BOOL InitializeAcl(ACL* acl, DWORD length) {
    return checked<decltype(::InitializeAcl)>(entry::initialize_acl, acl, length, ACL_REVISION);
}

// Appends at the end of the list. Entries are evaluated in order, so a denial meant to take
// precedence has to be added earlier.
BOOL AddAccessAllowedAce(ACL* acl, DWORD access_mask, PSID sid) {
    return checked<decltype(::AddAccessAllowedAce)>(entry::add_access_allowed_ace, acl, ACL_REVISION,
                                                    access_mask, sid);
}

BOOL AddAccessAllowedAceEx(ACL* acl, DWORD ace_flags, DWORD access_mask, PSID sid) {
    decltype(::AddAccessAllowedAceEx)* add_ex = nullptr;
    // Without flags the plain function does the same work, so the newer entry is not even looked
    // up.
    if (ace_flags != 0) {
        try {
            add_ex = bound<decltype(::AddAccessAllowedAceEx)>(entry::add_access_allowed_ace_ex);
        } catch (long hresult) {
            // E_NOTIMPL alone selects the plain function, which adds the entry without the flags;
            // another failure of the lookup goes on to the caller.
            if (hresult != E_NOTIMPL) throw;
        }
    }
    if (!add_ex) return AddAccessAllowedAce(acl, access_mask, sid);
    if (!add_ex(acl, ACL_REVISION, ace_flags, access_mask, sid)) throw_last_error();
    return TRUE;
}

// The entry returned points into the list itself: it is not freed separately and ends with the
// list.
BOOL GetAce(ACL* acl, DWORD index, void** ace) {
    return checked<decltype(::GetAce)>(entry::get_ace, acl, index, ace);
}

BOOL AddAce(ACL* acl, DWORD start_index, void* ace_list, DWORD ace_list_length) {
    return checked<decltype(::AddAce)>(entry::add_ace, acl, ACL_REVISION, start_index, ace_list, ace_list_length);
}

BOOL GetAclInformation(ACL* acl, void* information, DWORD length, ACL_INFORMATION_CLASS information_class) {
    return checked<decltype(::GetAclInformation)>(entry::get_acl_information, acl, information, length,
                                                  information_class);
}

// Makes an empty descriptor in absolute form, which later holds pointers to its owner, group and
// list. If initialization throws, the block is released on the way out.
heap_block InitializeSecurityDescriptor() {
    heap_block descriptor(sizeof(SECURITY_DESCRIPTOR));
    checked<decltype(::InitializeSecurityDescriptor)>(entry::initialize_security_descriptor, descriptor.get(),
                                                      SECURITY_DESCRIPTOR_REVISION);
    return descriptor;
}

BOOL IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor) {
    return bound<decltype(::IsValidSecurityDescriptor)>(entry::is_valid_security_descriptor)(descriptor);
}

// A present but null list grants everyone full access, whereas a list without entries grants none.
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL dacl_present, ACL* dacl, BOOL dacl_defaulted) {
    return checked<decltype(::SetSecurityDescriptorDacl)>(entry::set_security_descriptor_dacl, descriptor,
                                                          dacl_present, dacl, dacl_defaulted);
}

BOOL SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR descriptor, PSID group, BOOL group_defaulted) {
    return checked<decltype(::SetSecurityDescriptorGroup)>(entry::set_security_descriptor_group, descriptor,
                                                           group, group_defaulted);
}

BOOL SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR descriptor, PSID owner, BOOL owner_defaulted) {
    return checked<decltype(::SetSecurityDescriptorOwner)>(entry::set_security_descriptor_owner, descriptor,
                                                           owner, owner_defaulted);
}

// When dacl_present comes back FALSE, dacl is not set and must not be read. Otherwise it points
// into the descriptor.
BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL* dacl_present, ACL** dacl,
                               BOOL* dacl_defaulted) {
    return checked<decltype(::GetSecurityDescriptorDacl)>(entry::get_security_descriptor_dacl, descriptor,
                                                          dacl_present, dacl, dacl_defaulted);
}

BOOL GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR descriptor, SECURITY_DESCRIPTOR_CONTROL* control,
                                  DWORD* revision) {
    return checked<decltype(::GetSecurityDescriptorControl)>(entry::get_security_descriptor_control, descriptor,
                                                             control, revision);
}

// Bits outside bits_of_interest keep their value, whatever bits_to_set holds for them.
BOOL SetSecurityDescriptorControl(PSECURITY_DESCRIPTOR descriptor, SECURITY_DESCRIPTOR_CONTROL bits_of_interest,
                                  SECURITY_DESCRIPTOR_CONTROL bits_to_set) {
    return checked<decltype(::SetSecurityDescriptorControl)>(entry::set_security_descriptor_control, descriptor,
                                                             bits_of_interest, bits_to_set);
}

// A buffer that is too small counts as failure, so the usual first call with length 0 to learn the
// size throws here too; length_needed is filled in by then.
BOOL GetFileSecurityW(wchar_t const* path, SECURITY_INFORMATION requested, PSECURITY_DESCRIPTOR descriptor,
                      DWORD length, DWORD* length_needed) {
    return checked<decltype(::GetFileSecurityW)>(entry::get_file_security, path, requested, descriptor, length,
                                                 length_needed);
}

BOOL GetKernelObjectSecurity(HANDLE object, SECURITY_INFORMATION requested, PSECURITY_DESCRIPTOR descriptor,
                             DWORD length, DWORD* length_needed) {
    return checked<decltype(::GetKernelObjectSecurity)>(entry::get_kernel_object_security, object, requested,
                                                        descriptor, length, length_needed);
}

BOOL SetKernelObjectSecurity(HANDLE object, SECURITY_INFORMATION information, PSECURITY_DESCRIPTOR descriptor) {
    return checked<decltype(::SetKernelObjectSecurity)>(entry::set_kernel_object_security, object, information,
                                                        descriptor);
}

// A descriptor without an owner is no failure: owner comes back null.
BOOL GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR descriptor, PSID* owner, BOOL* owner_defaulted) {
    return checked<decltype(::GetSecurityDescriptorOwner)>(entry::get_security_descriptor_owner, descriptor, owner,
                                                           owner_defaulted);
}

// A null system_name asks the local system. The LUID holds until the next restart, so it is looked
// up anew and not stored.
BOOL LookupPrivilegeValueW(wchar_t const* system_name, wchar_t const* name, LUID* luid) {
    return checked<decltype(::LookupPrivilegeValueW)>(entry::lookup_privilege_value, system_name, name, luid);
}

// A return does not prove that the privilege was assigned: the last error is left as the system
// set it, and adjust_privileges reads it directly afterwards. No other system call may come
// between.
BOOL AdjustTokenPrivileges(HANDLE token, BOOL disable_all, TOKEN_PRIVILEGES* new_state, DWORD length,
                           TOKEN_PRIVILEGES* previous_state, DWORD* return_length) {
    return checked<decltype(::AdjustTokenPrivileges)>(entry::adjust_token_privileges, token, disable_all,
                                                      new_state, length, previous_state, return_length);
}

}  // namespace kiv::advapi32
