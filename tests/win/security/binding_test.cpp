// The late binding of the security functions and its error convention.
#include "support/advapi32_substitute.h"
#include "support/sid_text.h"
#include "support/test_paths.h"
#include "winsys/advapi32.h"
#include "winsys/advapi32_binding.h"
#include "winsys/kernel_handle.h"
#include "winsys/system_library.h"
#include "winsys/well_known_sid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kiv::advapi32_entry;
namespace advapi32 = kiv::advapi32;

namespace {

// What a call threw as an HRESULT; 1 (no HRESULT is 1) when it threw nothing.
template <class Call>
long thrown_by(Call call) {
    // HRESULT is a plain long, and a handler matches by exact type, so only a thrown long ends
    // here. An exception of another type passes through and fails the test in its own right.
    try {
        call();
    } catch (long hresult) {
        return hresult;
    }
    return 1;
}

// The answer has a fixed size, so one query is enough. If the query fails, the test is marked
// failed and the zeroed type is returned, which is neither TokenPrimary (1) nor TokenImpersonation
// (2).
TOKEN_TYPE token_type(HANDLE token) {
    TOKEN_TYPE type{};
    DWORD length = 0;
    EXPECT_TRUE(GetTokenInformation(token, TokenType, &type, sizeof type, &length));
    return type;
}

// Counts the calls of both loaders below. They are handed over as plain function pointers and
// cannot carry state, so the count is shared and each test resets it before its lookups.
int module_requests = 0;
HMODULE no_module() {
    ++module_requests;
    return nullptr;
}
HMODULE counted_advapi32() {
    ++module_requests;
    return kiv::load_system_library(L"advapi32.dll");
}

// Read when failing_open_process_token is called, not when it is installed, so one substitute can
// serve a whole table of errors.
DWORD failing_error = 0;
BOOL WINAPI failing_open_process_token(HANDLE, DWORD, HANDLE*) {
    SetLastError(failing_error);
    return FALSE;
}
// Access denied is a different error from having no thread token, so the wrapper must report it
// and not fall back to the process token.
BOOL WINAPI denied_open_thread_token(HANDLE, DWORD, BOOL, HANDLE*) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

int ex_calls = 0;
// Forwards to the real export, so the entry still lands in the ACL and can be read back after the
// call has been counted.
BOOL WINAPI counted_add_ace_ex(ACL* acl, DWORD revision, DWORD flags, DWORD mask, PSID sid) {
    ++ex_calls;
    return real_advapi32<decltype(::AddAccessAllowedAceEx)>("AddAccessAllowedAceEx")(acl, revision, flags, mask,
                                                                                     sid);
}
// The export is there but refuses the call, which the wrapper must tell apart from an export that
// is missing.
BOOL WINAPI invalid_add_ace_ex(ACL*, DWORD, DWORD, DWORD, PSID) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

std::vector<PSID> freed_sids;
// Records the pointer before the SID is released. The stored values are only compared afterwards,
// never read through.
PVOID WINAPI recorded_free_sid(PSID sid) {
    freed_sids.push_back(sid);
    return real_advapi32<decltype(::FreeSid)>("FreeSid")(sid);
}

// The flags and mask of the only entry of an ACL built by the test.
struct only_entry {
    BYTE flags;
    DWORD mask;
};
// GetAce returns a pointer into the ACL itself, so the fields are copied out before the buffer is
// used again. The cast holds because the tests here add nothing but allow entries.
only_entry only_entry_of(ACL* acl) {
    EXPECT_EQ(acl->AceCount, 1);
    void* ace = nullptr;
    EXPECT_TRUE(GetAce(acl, 0, &ace));
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    return {allowed->Header.AceFlags, allowed->Mask};
}

}  // namespace

TEST(advapi32_binding, a_library_that_cannot_be_had_gives_e_unexpected_on_every_lookup) {
    kiv::advapi32_binding binding(&no_module);
    module_requests = 0;
    EXPECT_EQ(thrown_by([&] { binding.address(advapi32_entry::equal_sid); }), E_UNEXPECTED);
    EXPECT_EQ(thrown_by([&] { binding.address(advapi32_entry::get_ace); }), E_UNEXPECTED);
    // Two lookups made two requests, so a failure to get the library is not remembered and the
    // next lookup tries again.
    EXPECT_EQ(module_requests, 2);
}

TEST(advapi32_binding, looks_each_name_up_once_and_keeps_the_address) {
    kiv::advapi32_binding binding(&counted_advapi32);
    module_requests = 0;
    FARPROC first = binding.address(advapi32_entry::check_token_membership);
    EXPECT_EQ(first, GetProcAddress(GetModuleHandleW(L"advapi32.dll"), "CheckTokenMembership"));
    EXPECT_EQ(binding.address(advapi32_entry::check_token_membership), first);
    EXPECT_EQ(binding.address(advapi32_entry::free_sid),
              GetProcAddress(GetModuleHandleW(L"advapi32.dll"), "FreeSid"));
    // Three lookups of two names asked for the library once: the module is kept after the first
    // success, also for a name not looked up before.
    EXPECT_EQ(module_requests, 1);
}

TEST(advapi32_binding, every_entry_names_an_export_of_the_system_library) {
    kiv::advapi32_binding binding(&counted_advapi32);
    // Walks the enumerators by number, which needs them to run from 0 to advapi32_entry_count - 1
    // without gaps. A misspelt export name shows up here.
    for (std::size_t i = 0; i < kiv::advapi32_entry_count; ++i) {
        auto entry = static_cast<advapi32_entry>(i);
        EXPECT_NE(binding.address(entry), nullptr) << kiv::advapi32_export_name(entry);
    }
    EXPECT_STREQ(kiv::advapi32_export_name(advapi32_entry::get_file_security), "GetFileSecurityW");
    EXPECT_STREQ(kiv::advapi32_export_name(advapi32_entry::adjust_token_privileges), "AdjustTokenPrivileges");
}

// The inner block ends the life of the substitute. The same call must then succeed, which shows
// that neither the missing state nor its error sticks to the binding.
TEST(advapi32_binding, a_missing_export_gives_e_notimpl_until_restored) {
    {
        auto missing = advapi32_substitute::missing(advapi32_entry::open_process_token);
        HANDLE token = nullptr;
        EXPECT_EQ(thrown_by([&] { advapi32::OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token); }),
                  E_NOTIMPL);
    }
    kiv::kernel_handle token;
    EXPECT_EQ(advapi32::OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.out()), TRUE);
    EXPECT_TRUE(token);
}

TEST(advapi32_wrappers, a_false_result_throws_the_last_error_as_an_hresult) {
    struct case_row {
        DWORD last_error;
        long expected;
    };
    // A Win32 code is put into 0x8007xxxx: 5 becomes 0x80070005 and 122 becomes 0x8007007A. A
    // value that already has the top bit set, as 0x80004005 has, stays as it is. Last error 0 is
    // thrown as 0, which thrown_by tells apart from its 1 for no throw.
    case_row const rows[] = {
        {ERROR_ACCESS_DENIED, static_cast<long>(0x80070005)},
        {ERROR_INSUFFICIENT_BUFFER, static_cast<long>(0x8007007A)},
        {0, 0},
        {0x80004005, static_cast<long>(0x80004005)},
    };
    advapi32_substitute failing(advapi32_entry::open_process_token, &failing_open_process_token);
    for (auto row : rows) {
        failing_error = row.last_error;
        HANDLE token = nullptr;
        EXPECT_EQ(thrown_by([&] { advapi32::OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token); }),
                  row.expected)
            << row.last_error;
    }
}

TEST(advapi32_wrappers, sids_are_checked_before_length_and_comparison) {
    auto users = kiv::make_well_known_sid(kiv::well_known_sid::users);
    // The first byte of a SID is its revision, which must be 1, so the 9 makes this one invalid.
    BYTE garbage[16] = {9, 9, 9, 9};
    EXPECT_EQ(thrown_by([&] { advapi32::GetLengthSid(nullptr); }), E_INVALIDARG);
    EXPECT_EQ(thrown_by([&] { advapi32::GetLengthSid(garbage); }), E_INVALIDARG);
    EXPECT_EQ(thrown_by([&] { advapi32::EqualSid(users.get(), nullptr); }), E_INVALIDARG);
    EXPECT_EQ(thrown_by([&] { advapi32::EqualSid(garbage, users.get()); }), E_INVALIDARG);
    // A SID takes 8 bytes and 4 more for each subauthority. Users, S-1-5-32-545, has two of them:
    // 8 + 2 * 4 = 16.
    EXPECT_EQ(advapi32::GetLengthSid(users.get()), 16u);
    auto administrators = kiv::make_well_known_sid(kiv::well_known_sid::administrators);
    EXPECT_FALSE(advapi32::EqualSid(users.get(), administrators.get()));
    // Two separately built SIDs are equal, so the contents are compared and not the pointers. The
    // temporary lives until the end of the whole expression.
    EXPECT_TRUE(advapi32::EqualSid(users.get(), kiv::make_well_known_sid(kiv::well_known_sid::users).get()));
}

TEST(advapi32_wrappers, free_sid_and_revert_to_self_never_throw) {
    auto free_missing = advapi32_substitute::missing(advapi32_entry::free_sid);
    auto revert_missing = advapi32_substitute::missing(advapi32_entry::revert_to_self);
    BYTE sid[16] = {};
    // With the export missing nothing is released, so an array on the stack can stand in for a
    // SID. Getting the pointer back is how FreeSid reports that it did not free it.
    EXPECT_EQ(advapi32::FreeSid(sid), static_cast<PVOID>(sid));
    // Cleared first, so that the error checked below can only come from the RevertToSelf wrapper.
    SetLastError(0);
    EXPECT_EQ(advapi32::RevertToSelf(), FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
}

TEST(advapi32_wrappers, open_thread_token_falls_back_to_the_process_token) {
    kiv::kernel_handle token;
    // The thread is not impersonating and has no token of its own. The call still succeeds, and
    // the primary type shows that the process token was opened.
    ASSERT_EQ(advapi32::OpenThreadToken(GetCurrentThread(), FALSE, token.out()), TRUE);
    EXPECT_EQ(token_type(token.get()), TokenPrimary);

    ASSERT_EQ(advapi32::ImpersonateSelf(), TRUE);
    kiv::kernel_handle own;
    EXPECT_EQ(advapi32::OpenThreadToken(GetCurrentThread(), FALSE, own.out()), TRUE);
    EXPECT_EQ(token_type(own.get()), TokenImpersonation);
    // Ends the impersonation begun above. Without this the thread would carry its own token into
    // the tests that follow.
    EXPECT_EQ(advapi32::RevertToSelf(), TRUE);

    // Any other failure than a missing token is thrown, and the handle stays empty.
    advapi32_substitute denied(advapi32_entry::open_thread_token, &denied_open_thread_token);
    kiv::kernel_handle none;
    EXPECT_EQ(thrown_by([&] { advapi32::OpenThreadToken(GetCurrentThread(), FALSE, none.out()); }),
              static_cast<long>(0x80070005));
    EXPECT_FALSE(none);
}

TEST(advapi32_wrappers, add_access_allowed_ace_ex_without_flags_or_without_export_adds_a_plain_entry) {
    auto users = kiv::make_well_known_sid(kiv::well_known_sid::users);
    auto add_to_new_acl = [&](DWORD flags) {
        // An ACL must be aligned to a DWORD. The 64 bytes are enough for one entry: 8 for the ACL
        // header, 8 for the entry's header and mask and 16 for the Users SID make 32. The buffer
        // is shared by all calls and so is cleared on each.
        alignas(DWORD) static BYTE buffer[64];
        std::fill(std::begin(buffer), std::end(buffer), BYTE{0});
        auto* acl = reinterpret_cast<ACL*>(buffer);
        advapi32::InitializeAcl(acl, sizeof buffer);
        advapi32::AddAccessAllowedAceEx(acl, flags, 0x1F01FF, users.get());
        return only_entry_of(acl);
    };
    {
        advapi32_substitute counted(advapi32_entry::add_access_allowed_ace_ex, &counted_add_ace_ex);
        ex_calls = 0;
        auto entry = add_to_new_acl(0);
        // Without flags the plain function does the same work, so the Ex export is not called at
        // all.
        EXPECT_EQ(ex_calls, 0);
        EXPECT_EQ(entry.flags, 0);
        EXPECT_EQ(entry.mask, 0x1F01FFu);
        entry = add_to_new_acl(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
        EXPECT_EQ(ex_calls, 1);
        EXPECT_EQ(entry.flags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
    }
    {
        // The entry is still added when the export is missing, but its inheritance flags are lost.
        auto missing = advapi32_substitute::missing(advapi32_entry::add_access_allowed_ace_ex);
        auto entry = add_to_new_acl(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
        EXPECT_EQ(entry.flags, 0);
        EXPECT_EQ(entry.mask, 0x1F01FFu);
    }
    // Only a missing export leads to the plain entry. A call that fails is thrown:
    // ERROR_INVALID_PARAMETER is 87, or 0x57, and gives 0x80070057.
    advapi32_substitute invalid(advapi32_entry::add_access_allowed_ace_ex, &invalid_add_ace_ex);
    EXPECT_EQ(thrown_by([&] { add_to_new_acl(OBJECT_INHERIT_ACE); }), static_cast<long>(0x80070057));
}

TEST(well_known_sid, builds_everyone_administrators_users_system_and_owner_rights) {
    EXPECT_EQ(sid_text(kiv::make_well_known_sid(kiv::well_known_sid::everyone).get()), L"S-1-1-0");
    EXPECT_EQ(sid_text(kiv::make_well_known_sid(kiv::well_known_sid::administrators).get()), L"S-1-5-32-544");
    EXPECT_EQ(sid_text(kiv::make_well_known_sid(kiv::well_known_sid::users).get()), L"S-1-5-32-545");
    EXPECT_EQ(sid_text(kiv::make_well_known_sid(kiv::well_known_sid::local_system).get()), L"S-1-5-18");
    EXPECT_EQ(sid_text(kiv::make_well_known_sid(kiv::well_known_sid::owner_rights).get()), L"S-1-3-4");
}

TEST(owned_sid, frees_its_sid_once_and_a_moved_one_not_at_all) {
    // Declared outside the inner block, so the substitute is still in place when both owners are
    // destroyed at the end of that block.
    advapi32_substitute recorded(advapi32_entry::free_sid, &recorded_free_sid);
    freed_sids.clear();
    PSID built = nullptr;
    {
        auto first = kiv::make_well_known_sid(kiv::well_known_sid::everyone);
        built = first.get();
        kiv::owned_sid second = std::move(first);
        EXPECT_EQ(first.get(), nullptr);
        EXPECT_EQ(second.get(), built);
        EXPECT_TRUE(freed_sids.empty());
    }
    // The list holds the pointer once: `second` freed it, and the emptied `first` made no call.
    EXPECT_EQ(freed_sids, std::vector<PSID>{built});
}

TEST(advapi32_wrappers, a_new_security_descriptor_is_valid_and_absolute) {
    kiv::heap_block descriptor = advapi32::InitializeSecurityDescriptor();
    // HeapSize works only on a block of the heap it is given, so this checks the heap the block
    // comes from as well as its size.
    EXPECT_EQ(HeapSize(GetProcessHeap(), 0, descriptor.get()), sizeof(SECURITY_DESCRIPTOR));
    EXPECT_TRUE(advapi32::IsValidSecurityDescriptor(descriptor.get()));
    // Starts with every bit set and the revision at 0, so a call that filled in nothing would fail
    // the checks below.
    SECURITY_DESCRIPTOR_CONTROL control = 0xFFFF;
    DWORD revision = 0;
    advapi32::GetSecurityDescriptorControl(descriptor.get(), &control, &revision);
    EXPECT_EQ(revision, 1u);
    // The functions that put a DACL into a descriptor take only the absolute form, not the
    // self-relative one.
    EXPECT_EQ(control & SE_SELF_RELATIVE, 0);
}

TEST(system_library, finds_a_loaded_module_and_loads_from_the_system_folder) {
    EXPECT_EQ(kiv::load_system_library(L"advapi32.dll"), GetModuleHandleW(L"advapi32.dll"));
    HMODULE loaded = kiv::load_system_library(L"wintrust.dll");
    ASSERT_NE(loaded, nullptr);
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(loaded, path, MAX_PATH);
    wchar_t system[MAX_PATH];
    UINT length = GetSystemDirectoryW(system, MAX_PATH);
    // `length` leaves out the terminating null, so only the folder part is compared. Case is
    // ignored, as Windows paths may differ in it.
    EXPECT_EQ(_wcsnicmp(path, system, length), 0) << path;
    EXPECT_EQ(kiv::load_system_library(L"no-such-library.dll"), nullptr);
}

TEST(system_library, never_takes_a_library_from_the_programs_own_folder) {
    std::wstring planted = setup_program_path();
    planted = planted.substr(0, planted.find_last_of(L'\\') + 1) + L"lumenix_planted.dll";
    // If the file were not there, the null result below would prove nothing about the search.
    ASSERT_NE(GetFileAttributesW(planted.c_str()), INVALID_FILE_ATTRIBUTES) << "the fixture is built";
    EXPECT_EQ(kiv::load_system_library(L"lumenix_planted.dll"), nullptr);
    // The same file loads by its full path, so it was the search that passed it over and not a
    // fault in the library.
    HMODULE loaded = kiv::load_library(planted.c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(GetProcAddress(loaded, "planted_library_marker"), nullptr);
    // Unloaded again, because a module that is already loaded is found by name wherever it came
    // from, and the next test relies on it being gone.
    FreeLibrary(loaded);
}

// The restriction holds for the rest of the process, as in the setup
// program; the tests after it load nothing by name from the program's folder.
TEST(system_library, a_restricted_search_never_finds_a_library_in_the_programs_own_folder) {
    // Shows first that the unrestricted search does find the library, so that the nulls below are
    // the work of the restriction.
    HMODULE before = LoadLibraryW(L"lumenix_planted.dll");
    ASSERT_NE(before, nullptr) << "the standard search takes the program's folder";
    FreeLibrary(before);
    ASSERT_EQ(GetModuleHandleW(L"lumenix_planted.dll"), nullptr);
    EXPECT_TRUE(kiv::restrict_library_search());
    EXPECT_EQ(LoadLibraryW(L"lumenix_planted.dll"), nullptr);
    // Flags of 0 ask for the default search, which the restriction must cover here too.
    EXPECT_EQ(LoadLibraryExW(L"lumenix_planted.dll", nullptr, 0), nullptr);
    EXPECT_NE(LoadLibraryW(L"version.dll"), nullptr) << "system libraries are still found";
}
