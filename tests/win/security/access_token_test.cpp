// The administrator check through each of its ways, and the privilege switch.
#include "support/advapi32_substitute.h"
#include "support/sid_text.h"
#include "winsys/access_token.h"
#include "winsys/kernel_handle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kiv::advapi32_entry;

namespace {

// Runs kiv::is_administrator() and kiv::set_privilege() on the real process token, while
// advapi32_substitute replaces or removes single system functions to force each path. The
// replacements note their calls in membership_calls and access_checks, globals that a test resets
// before it relies on them, and the recording ones pass the call on to the real function. Results
// are then confirmed by reading the token directly through thread_impersonates() and state_of().
// Several tests expect the answer yes or a held backup privilege, so the process has to run with
// full administrator rights.
int membership_calls = 0;
BOOL WINAPI counted_membership(HANDLE token, PSID sid, BOOL* member) {
    ++membership_calls;
    return real_advapi32<decltype(::CheckTokenMembership)>("CheckTokenMembership")(token, sid, member);
}
// Reports that the question could not be answered, which differs from a successful call that
// answers no. It leaves the output parameter alone.
BOOL WINAPI failing_membership(HANDLE, PSID, BOOL*) {
    ++membership_calls;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

// What the fallback's access check was asked, and what it answered.
struct access_check_call {
    // Stored as text, so the record does not point into the caller's descriptor after the call.
    std::wstring owner, group, dacl_sid;
    int dacl_entries = 0;
    DWORD dacl_mask = 0;
    DWORD desired = 0;
    GENERIC_MAPPING mapping{};
    DWORD privileges_length = 0;
    bool impersonating = false;
    // Two separate results: whether the call worked, and in status whether access was granted. The
    // error is 0 when the call worked.
    BOOL returned = FALSE;
    DWORD error = 0;
    BOOL status = FALSE;
};
std::vector<access_check_call> access_checks;

// A thread has a token of its own only while it impersonates, so being able to open one is the
// answer. TRUE makes the system check the opening against the process's identity instead of the
// impersonated one. Other failures count as no too.
bool thread_impersonates() {
    HANDLE token = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) return false;
    CloseHandle(token);
    return true;
}

// Notes the inputs first, then makes the real call and adds its outcome. The caller gets the same
// result, outputs and last error as from AccessCheck itself.
BOOL WINAPI recorded_access_check(PSECURITY_DESCRIPTOR descriptor, HANDLE token, DWORD desired,
                                  GENERIC_MAPPING* mapping, PRIVILEGE_SET* privileges, DWORD* privileges_length,
                                  DWORD* granted, BOOL* status) {
    access_check_call call;
    PSID sid = nullptr;
    BOOL defaulted = FALSE, present = FALSE;
    GetSecurityDescriptorOwner(descriptor, &sid, &defaulted);
    call.owner = sid_text(sid);
    GetSecurityDescriptorGroup(descriptor, &sid, &defaulted);
    call.group = sid_text(sid);
    ACL* dacl = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    // Without a list the entry count and mask stay 0 and the SID stays empty, so the expectations
    // fail instead of the test crashing.
    if (dacl) {
        call.dacl_entries = dacl->AceCount;
        void* ace = nullptr;
        // Only the first entry is read; the fallback test expects exactly one.
        if (GetAce(dacl, 0, &ace)) {
            auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
            call.dacl_mask = allowed->Mask;
            // The SID lies inside the entry, and SidStart is its first part, so the address of
            // that field is the address of the SID.
            call.dacl_sid = sid_text(&allowed->SidStart);
        }
    }
    call.desired = desired;
    call.mapping = *mapping;
    // Copied before the real call, which may write the required length into the same variable.
    call.privileges_length = *privileges_length;
    call.impersonating = thread_impersonates();
    BOOL result = real_advapi32<decltype(::AccessCheck)>("AccessCheck")(descriptor, token, desired, mapping,
                                                                       privileges, privileges_length, granted,
                                                                       status);
    // Fetched straight after the call, because later work such as growing the vector may change
    // it. It is put back just before returning, so the code under test sees the right value.
    DWORD const error = GetLastError();
    call.returned = result;
    call.error = result ? 0 : error;
    // After a failed call the granted status means nothing, so FALSE is recorded.
    call.status = result ? *status : FALSE;
    access_checks.push_back(call);
    SetLastError(error);
    return result;
}

// A token can hold a privilege that is switched off, so the two are kept apart.
struct privilege_state {
    bool held = false;
    bool enabled = false;
};

// Reads the process token anew on each call, so that the effect of set_privilege is checked and
// not just its return value. A privilege that is not in the token gives false for both fields.
privilege_state state_of(wchar_t const* name) {
    LUID luid{};
    EXPECT_TRUE(LookupPrivilegeValueW(nullptr, name, &luid)) << name;
    HANDLE token = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD length = 0;
    // The first call is meant to fail: it only supplies the length for the buffer that the second
    // one fills.
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &length);
    std::vector<BYTE> buffer(length);
    EXPECT_TRUE(GetTokenInformation(token, TokenPrivileges, buffer.data(), length, &length));
    CloseHandle(token);
    auto* privileges = reinterpret_cast<TOKEN_PRIVILEGES*>(buffer.data());
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
        auto const& p = privileges->Privileges[i];
        // A LUID is a structure of two halves without a comparison operator, so both are compared.
        if (p.Luid.LowPart == luid.LowPart && p.Luid.HighPart == luid.HighPart)
            return {true, (p.Attributes & SE_PRIVILEGE_ENABLED) != 0};
    }
    return {};
}

// AdjustTokenPrivileges returns TRUE even when it could not assign a privilege, and only the last
// error tells. This function gives exactly that outcome.
BOOL WINAPI not_all_assigned(HANDLE, BOOL, TOKEN_PRIVILEGES*, DWORD, TOKEN_PRIVILEGES*, DWORD*) {
    SetLastError(ERROR_NOT_ALL_ASSIGNED);
    return TRUE;
}

}  // namespace

// One membership call and no access check show that the fallback stays unused when the first way
// gives an answer.
TEST(is_administrator, asks_the_membership_of_administrators_first) {
    advapi32_substitute counted(advapi32_entry::check_token_membership, &counted_membership);
    advapi32_substitute recorded(advapi32_entry::access_check, &recorded_access_check);
    membership_calls = 0;
    access_checks.clear();
    EXPECT_TRUE(kiv::is_administrator());
    EXPECT_EQ(membership_calls, 1);
    EXPECT_TRUE(access_checks.empty());
}

TEST(is_administrator, falls_back_to_an_access_check_when_membership_cannot_be_asked) {
    advapi32_substitute recorded(advapi32_entry::access_check, &recorded_access_check);
    // A function that is absent and one that fails must both lead to the same access check.
    for (bool missing : {true, false}) {
        auto membership = missing ? advapi32_substitute::missing(advapi32_entry::check_token_membership)
                                  : advapi32_substitute(advapi32_entry::check_token_membership, &failing_membership);
        access_checks.clear();
        EXPECT_TRUE(kiv::is_administrator()) << (missing ? "missing" : "failing");
        ASSERT_EQ(access_checks.size(), 1u);
        auto const& call = access_checks[0];
        EXPECT_TRUE(call.status);
        // S-1-5-32-544 is the built-in Administrators group. It is owner, group and the only entry
        // of the list, so the access is granted through membership alone.
        EXPECT_EQ(call.owner, L"S-1-5-32-544");
        EXPECT_EQ(call.group, L"S-1-5-32-544");
        EXPECT_EQ(call.dacl_entries, 1);
        EXPECT_EQ(call.dacl_sid, L"S-1-5-32-544");
        EXPECT_EQ(call.dacl_mask, 3u);
        // The entry allows the bits 1 and 2, together 3, and the request asks for bit 1, so a
        // member is granted it.
        EXPECT_EQ(call.desired, 1u);
        EXPECT_EQ(call.mapping.GenericRead, 1u);
        EXPECT_EQ(call.mapping.GenericWrite, 2u);
        EXPECT_EQ(call.mapping.GenericExecute, 0u);
        EXPECT_EQ(call.mapping.GenericAll, 3u);
        // The size of a PRIVILEGE_SET with one privilege: two DWORDs of 4 bytes and an entry of
        // 12.
        EXPECT_EQ(call.privileges_length, 20u);
        EXPECT_TRUE(call.impersonating);
        EXPECT_FALSE(thread_impersonates()) << "the impersonation is reverted";
    }
}

// With the membership call gone throughout, each round also removes one function that the fallback
// needs. The answer must be no, and the thread must not be left impersonating wherever the
// sequence breaks off.
TEST(is_administrator, answers_false_without_throwing_when_both_ways_fail) {
    auto membership = advapi32_substitute::missing(advapi32_entry::check_token_membership);
    for (auto entry : {advapi32_entry::access_check, advapi32_entry::allocate_and_initialize_sid,
                       advapi32_entry::initialize_security_descriptor, advapi32_entry::open_thread_token}) {
        auto missing = advapi32_substitute::missing(entry);
        EXPECT_FALSE(kiv::is_administrator()) << kiv::advapi32_export_name(entry);
        EXPECT_FALSE(thread_impersonates()) << kiv::advapi32_export_name(entry);
    }
}

TEST(is_administrator, an_access_check_without_impersonation_uses_the_process_token) {
    auto membership = advapi32_substitute::missing(advapi32_entry::check_token_membership);
    // Without this function the thread gets no token of its own, yet the access check is still
    // expected to be made once.
    auto impersonation = advapi32_substitute::missing(advapi32_entry::impersonate_self);
    advapi32_substitute recorded(advapi32_entry::access_check, &recorded_access_check);
    access_checks.clear();
    bool answer = kiv::is_administrator();
    ASSERT_EQ(access_checks.size(), 1u);
    EXPECT_FALSE(access_checks[0].impersonating);
    // An access check wants an impersonation token: given the primary one
    // it fails, and the answer is no.
    EXPECT_FALSE(access_checks[0].returned);
    EXPECT_EQ(access_checks[0].error, static_cast<DWORD>(ERROR_NO_IMPERSONATION_TOKEN));
    EXPECT_FALSE(answer);
}

// Each switch is made twice, because asking for the state already in force has to count as
// success. The privilege stays held at the end: switching it off does not remove it from the
// token.
TEST(set_privilege, switches_a_held_privilege_on_and_off) {
    wchar_t const* name = L"SeBackupPrivilege";
    ASSERT_TRUE(state_of(name).held);
    EXPECT_TRUE(kiv::set_privilege(name, true));
    EXPECT_TRUE(state_of(name).enabled);
    EXPECT_TRUE(kiv::set_privilege(name, true));
    EXPECT_TRUE(state_of(name).enabled);
    EXPECT_TRUE(kiv::set_privilege(name, false));
    EXPECT_FALSE(state_of(name).enabled);
    EXPECT_TRUE(kiv::set_privilege(name, false)) << "disabling a disabled privilege";
    EXPECT_FALSE(state_of(name).enabled);
    EXPECT_TRUE(state_of(name).held);
}

TEST(set_privilege, an_unknown_name_gives_false) {
    EXPECT_FALSE(kiv::set_privilege(L"SeNoSuchPrivilege", true));
    EXPECT_FALSE(kiv::set_privilege(L"", false));
}

TEST(set_privilege, a_privilege_the_token_does_not_hold_gives_false_and_changes_nothing) {
    // Which privileges are absent depends on the account that runs the tests, so the first one not
    // held is picked at run time instead of being fixed here.
    wchar_t const* candidates[] = {L"SeCreateTokenPrivilege", L"SeTcbPrivilege", L"SeAssignPrimaryTokenPrivilege",
                                   L"SeLockMemoryPrivilege", L"SeMachineAccountPrivilege", L"SeRelabelPrivilege"};
    wchar_t const* absent = nullptr;
    for (auto name : candidates)
        if (!state_of(name).held) {
            absent = name;
            break;
        }
    ASSERT_NE(absent, nullptr) << "the token holds every candidate";
    EXPECT_FALSE(kiv::set_privilege(absent, true)) << absent;
    // Adjusting a token can switch the privileges it holds but cannot add one.
    EXPECT_FALSE(state_of(absent).held);
}

// The braces confine each removed function to its own block, so a false result can be traced to
// that one function.
TEST(set_privilege, a_failing_call_gives_false) {
    {
        auto missing = advapi32_substitute::missing(advapi32_entry::open_process_token);
        EXPECT_FALSE(kiv::set_privilege(L"SeBackupPrivilege", true));
    }
    {
        auto missing = advapi32_substitute::missing(advapi32_entry::lookup_privilege_value);
        EXPECT_FALSE(kiv::set_privilege(L"SeBackupPrivilege", true));
    }
    // Here the system call itself reports success, so the false has to come from looking at the
    // last error.
    advapi32_substitute partial(advapi32_entry::adjust_token_privileges, &not_all_assigned);
    EXPECT_FALSE(kiv::set_privilege(L"SeBackupPrivilege", true));
}
