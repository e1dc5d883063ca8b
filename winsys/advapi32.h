// The late-bound security functions, each with the signature of the Windows
// function it stands for. They return what the function returns on success
// and throw its failure as a long HRESULT (see advapi32_binding.h); the few
// that answer a question (IsValidSid, EqualSid, IsValidSecurityDescriptor)
// return the answer. Fixed arguments (revisions, levels) are left out.
#pragma once

#include "winsys/heap_block.h"

#include <windows.h>

namespace kiv::advapi32 {

BOOL OpenProcessToken(HANDLE process, DWORD desired_access, HANDLE* token);
// Opens with TOKEN_QUERY. A thread without a token of its own
// (ERROR_NO_TOKEN) gives the process token instead.
BOOL OpenThreadToken(HANDLE thread, BOOL open_as_self, HANDLE* token);

BOOL AllocateAndInitializeSid(SID_IDENTIFIER_AUTHORITY* authority, BYTE sub_authority_count,
                              DWORD sub_authority0, DWORD sub_authority1, DWORD sub_authority2,
                              DWORD sub_authority3, DWORD sub_authority4, DWORD sub_authority5,
                              DWORD sub_authority6, DWORD sub_authority7, PSID* sid);
// A null or invalid SID throws E_INVALIDARG.
DWORD GetLengthSid(PSID sid);
BOOL IsValidSid(PSID sid);
// A null or invalid SID on either side throws E_INVALIDARG.
BOOL EqualSid(PSID first, PSID second);
// Never throws; a missing library or export is ignored.
PVOID FreeSid(PSID sid) noexcept;

BOOL CheckTokenMembership(HANDLE token, PSID sid, BOOL* is_member);
// Impersonation level SecurityImpersonation.
BOOL ImpersonateSelf();
// Never throws; when it cannot be bound the last error is
// ERROR_CALL_NOT_IMPLEMENTED and the result FALSE.
BOOL RevertToSelf() noexcept;
BOOL AccessCheck(PSECURITY_DESCRIPTOR descriptor, HANDLE token, DWORD desired_access,
                 GENERIC_MAPPING* mapping, PRIVILEGE_SET* privileges, DWORD* privileges_length,
                 DWORD* granted_access, BOOL* access_status);

// Revision ACL_REVISION for all four.
BOOL InitializeAcl(ACL* acl, DWORD length);
BOOL AddAccessAllowedAce(ACL* acl, DWORD access_mask, PSID sid);
// With flags 0, or where the export is missing, AddAccessAllowedAce with the
// same mask and SID.
BOOL AddAccessAllowedAceEx(ACL* acl, DWORD ace_flags, DWORD access_mask, PSID sid);
BOOL GetAce(ACL* acl, DWORD index, void** ace);
BOOL AddAce(ACL* acl, DWORD start_index, void* ace_list, DWORD ace_list_length);
BOOL GetAclInformation(ACL* acl, void* information, DWORD length, ACL_INFORMATION_CLASS information_class);

// A new absolute security descriptor (revision 1) in a zero-filled heap block.
heap_block InitializeSecurityDescriptor();
BOOL IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor);
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL dacl_present, ACL* dacl, BOOL dacl_defaulted);
BOOL SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR descriptor, PSID group, BOOL group_defaulted);
BOOL SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR descriptor, PSID owner, BOOL owner_defaulted);
BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL* dacl_present, ACL** dacl,
                               BOOL* dacl_defaulted);
BOOL GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR descriptor, SECURITY_DESCRIPTOR_CONTROL* control,
                                  DWORD* revision);
BOOL SetSecurityDescriptorControl(PSECURITY_DESCRIPTOR descriptor, SECURITY_DESCRIPTOR_CONTROL bits_of_interest,
                                  SECURITY_DESCRIPTOR_CONTROL bits_to_set);

BOOL GetFileSecurityW(wchar_t const* path, SECURITY_INFORMATION requested, PSECURITY_DESCRIPTOR descriptor,
                      DWORD length, DWORD* length_needed);
// Rights are written only through an open handle (below), never by a path
// that someone could point elsewhere meanwhile: SetFileSecurityW stays bound
// but has no caller.

// The same for an open file or folder, so that the security read and
// written is that of the object that was opened, not of whatever its path
// names by then.
BOOL GetKernelObjectSecurity(HANDLE object, SECURITY_INFORMATION requested, PSECURITY_DESCRIPTOR descriptor,
                             DWORD length, DWORD* length_needed);
BOOL SetKernelObjectSecurity(HANDLE object, SECURITY_INFORMATION information, PSECURITY_DESCRIPTOR descriptor);
BOOL GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR descriptor, PSID* owner, BOOL* owner_defaulted);

BOOL LookupPrivilegeValueW(wchar_t const* system_name, wchar_t const* name, LUID* luid);
BOOL AdjustTokenPrivileges(HANDLE token, BOOL disable_all, TOKEN_PRIVILEGES* new_state, DWORD length,
                           TOKEN_PRIVILEGES* previous_state, DWORD* return_length);

}  // namespace kiv::advapi32
