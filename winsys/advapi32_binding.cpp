/*
 * Resolves security functions by export name the first time they are wanted and keeps their
 * addresses in a table indexed by advapi32_entry. A lookup goes through address(), which prefers a
 * substitute, then a stored address, then the module, which it fetches from its source when it has
 * none yet. Failures leave as a thrown long, so a caller has to catch exactly that type.
 */
#include "winsys/advapi32_binding.h"

#include "winsys/hresult.h"
#include "winsys/system_library.h"

namespace kiv {

namespace {

// Indexed by the value of advapi32_entry, so the order here must be that of the enum. The
// assertion below catches a name too few, which leaves a null at the end, but not two names
// swapped.
constexpr std::array<char const*, advapi32_entry_count> export_names = {
    "OpenProcessToken",
    "OpenThreadToken",
    "AllocateAndInitializeSid",
    "GetLengthSid",
    "IsValidSid",
    "EqualSid",
    "FreeSid",
    "CheckTokenMembership",
    "ImpersonateSelf",
    "RevertToSelf",
    "AccessCheck",
    "InitializeAcl",
    "AddAccessAllowedAce",
    "AddAccessAllowedAceEx",
    "GetAce",
    "AddAce",
    "GetAclInformation",
    "InitializeSecurityDescriptor",
    "IsValidSecurityDescriptor",
    "SetSecurityDescriptorDacl",
    "SetSecurityDescriptorGroup",
    "SetSecurityDescriptorOwner",
    "GetSecurityDescriptorDacl",
    "GetSecurityDescriptorControl",
    "SetSecurityDescriptorControl",
    "GetFileSecurityW",
    "SetFileSecurityW",
    "LookupPrivilegeValueW",
    "AdjustTokenPrivileges",
    "GetKernelObjectSecurity",
    "SetKernelObjectSecurity",
    "GetSecurityDescriptorOwner",
};
static_assert(export_names.back() != nullptr, "one export name for every entry");

std::size_t index_of(advapi32_entry entry) { return static_cast<std::size_t>(entry); }

HMODULE system_advapi32() { return load_system_library(L"advapi32.dll"); }

}  // namespace

char const* advapi32_export_name(advapi32_entry entry) { return export_names[index_of(entry)]; }

void throw_hresult(long hresult) { throw hresult; }

// GetLastError() has to be read before another Windows call replaces it, so call this directly
// after the one that failed.
void throw_last_error() { throw static_cast<long>(hresult_from_win32(GetLastError())); }

advapi32_binding& advapi32_binding::process() {
    // Built on the first call, which the language makes safe between threads; the library itself
    // is loaded later, by the first address() that needs it.
    static advapi32_binding binding(&system_advapi32);
    return binding;
}

// Two threads resolving the same entry at once store the same address, so
// the table needs no lock.
FARPROC advapi32_binding::address(advapi32_entry entry) {
    std::size_t const i = index_of(entry);
    // The optional tells two cases apart: empty means no substitute, while one holding null means
    // the export counts as missing.
    if (auto const& replacement = substitutes_[i]) {
        if (!*replacement) throw_hresult(E_NOTIMPL);
        return *replacement;
    }
    if (slots_[i]) return slots_[i];
    if (!module_) module_ = source_();
    if (!module_) throw_hresult(E_UNEXPECTED);
    // A failed lookup stores null, the same as not yet looked up, so the next call tries again.
    slots_[i] = GetProcAddress(module_, export_names[i]);
    if (!slots_[i]) throw_hresult(E_NOTIMPL);
    return slots_[i];
}

void advapi32_binding::substitute(advapi32_entry entry, FARPROC replacement) {
    // Leaves slots_ alone, so an address found earlier is back in use after restore(). The
    // optional is written without a lock and must not change while another thread is in address().
    substitutes_[index_of(entry)] = replacement;
}

void advapi32_binding::restore(advapi32_entry entry) { substitutes_[index_of(entry)].reset(); }

}  // namespace kiv
