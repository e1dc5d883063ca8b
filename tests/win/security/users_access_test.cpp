// Users access merged into DACLs and read back with GetFileSecurityW.
//
// Wine keeps no DACL for files and folders on disk: it turns a written DACL
// into Unix permission bits and makes one up from them when asked. It does
// keep the DACL of a named pipe, which GetFileSecurityW and SetFileSecurityW
// reach by path like a file, so the round trips run on pipes; on real files
// and folders the tests check the descriptor that is written.
#include "support/advapi32_substitute.h"
#include "payload/payload_destinations.h"
#include "support/sid_text.h"
#include "support/scratch_folder.h"
#include "guarded_files/protected_folder.h"
#include "guarded_files/users_access.h"
#include "winsys/scoped_seam.h"
#include "winsys/trace.h"
#include "winsys/utf8_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

using kiv::advapi32_entry;

namespace {

constexpr DWORD file_all_access = 0x001F01FF;
constexpr DWORD data_file_access = 0x0013019F;
constexpr BYTE inherit_both = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
wchar_t const* const users = L"S-1-5-32-545";
wchar_t const* const everyone = L"S-1-1-0";
wchar_t const* const administrators = L"S-1-5-32-544";
wchar_t const* const system_sid = L"S-1-5-18";

// One access entry in a form that can be compared, with its SID as text. Comparing vectors of
// these also checks the order of the entries, which matters because Windows evaluates a DACL from
// first to last.
struct entry {
    BYTE type;
    BYTE flags;
    DWORD mask;
    std::wstring sid;
    bool operator==(entry const&) const = default;
};

// Lets GoogleTest print an entry in a failure message. The flags go through int because a BYTE
// would be written as a character, and SID text is plain ASCII, so narrowing each character loses
// nothing.
std::ostream& operator<<(std::ostream& out, entry const& e) {
    out << (e.type == ACCESS_DENIED_ACE_TYPE ? "deny " : "allow ") << std::hex << "flags 0x" << int(e.flags)
        << " mask 0x" << e.mask << ' ';
    for (wchar_t c : e.sid) out << static_cast<char>(c);
    return out;
}

entry allow(std::wstring sid, DWORD mask, BYTE flags = 0) { return {ACCESS_ALLOWED_ACE_TYPE, flags, mask, sid}; }
entry deny(std::wstring sid, DWORD mask, BYTE flags = 0) { return {ACCESS_DENIED_ACE_TYPE, flags, mask, sid}; }

// Keeps apart three states that all leave `entries` empty: no DACL, a null DACL, and a DACL
// without entries. The first two let everyone in, the last lets nobody in.
struct security {
    bool dacl_present = false;
    bool null_dacl = false;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    std::vector<entry> entries;
};

// The DACL and control bits of a descriptor, self-relative or absolute.
security security_of(PSECURITY_DESCRIPTOR descriptor) {
    security result;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &result.control, &revision);
    BOOL present = FALSE, defaulted = FALSE;
    ACL* dacl = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    result.dacl_present = present;
    // A null pointer means a null DACL only when the descriptor says that a DACL is present.
    result.null_dacl = present && !dacl;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        GetAce(dacl, i, &ace);
        // Allow and deny entries have the same layout of header, mask and SID, so one cast reads
        // both, and the type is taken from the header.
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        // SidStart is the first DWORD of the SID, which is stored in place at the end of the
        // entry, so its address is the address of the SID.
        result.entries.push_back(
            {allowed->Header.AceType, allowed->Header.AceFlags, allowed->Mask, sid_text(&allowed->SidStart)});
    }
    return result;
}

security read_security(std::wstring const& path) {
    DWORD needed = 0;
    // The first call has no buffer and is expected to fail. It only reports the size that the
    // second call needs.
    GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (!GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, buffer.data(), needed, &needed)) {
        ADD_FAILURE() << "GetFileSecurityW failed: " << GetLastError();
        return {};
    }
    return security_of(buffer.data());
}

// Writes a DACL of `entries` (a null DACL when `null_dacl`) with the control
// bits `control` on the object at `path`.
void write_security(std::wstring const& path, std::vector<entry> const& entries, SECURITY_DESCRIPTOR_CONTROL control = 0,
                    bool null_dacl = false) {
    // A vector of DWORD gives the alignment an ACL needs, and 256 of them make 1024 bytes for the
    // header and the entries.
    std::vector<DWORD> acl_buffer(256);
    auto* acl = reinterpret_cast<ACL*>(acl_buffer.data());
    // A failed ASSERT leaves only this helper, not the test that called it. That is why the tests
    // read the state back where they depend on it.
    ASSERT_TRUE(InitializeAcl(acl, acl_buffer.size() * sizeof(DWORD), ACL_REVISION));
    for (auto const& e : entries) {
        PSID sid = nullptr;
        ASSERT_TRUE(ConvertStringSidToSidW(e.sid.c_str(), &sid));
        // Entries are appended in the order given and are not sorted, so a test decides the exact
        // starting order itself.
        BOOL added = e.type == ACCESS_DENIED_ACE_TYPE ? AddAccessDeniedAceEx(acl, ACL_REVISION, e.flags, e.mask, sid)
                                                      : AddAccessAllowedAceEx(acl, ACL_REVISION, e.flags, e.mask, sid);
        // The SID has been copied into the ACL by now. It is freed before the check, since a
        // failed ASSERT returns at once and would leak it.
        LocalFree(sid);
        ASSERT_TRUE(added);
    }
    // An absolute descriptor, which only points to the ACL. The buffer above must therefore live
    // until SetFileSecurityW has returned.
    SECURITY_DESCRIPTOR descriptor;
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, null_dacl ? nullptr : acl, FALSE));
    if (control) {
        // The first argument says which bits may change and the second gives their values. Passing
        // `control` twice sets those bits and leaves the others alone.
        ASSERT_TRUE(SetSecurityDescriptorControl(&descriptor, control, control));
    }
    ASSERT_TRUE(SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, &descriptor)) << GetLastError();
}

// Opens the object as the installer opens what it grants to (as itself,
// for its DACL) and merges `entries` through that handle.
bool grant(std::wstring const& path, std::span<kiv::users_entry const> entries) {
    // A folder can be opened only with FILE_FLAG_BACKUP_SEMANTICS, and
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target. Sharing everything
    // keeps the open from clashing with other handles.
    HANDLE const object = CreateFileW(path.c_str(), READ_CONTROL | WRITE_DAC | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (object == INVALID_HANDLE_VALUE) return false;
    bool const granted = kiv::grant_users_access(object, entries);
    CloseHandle(object);
    return granted;
}
// Lets a test write its entries as a braced list. The span only points into that list, which lives
// until the call has returned.
bool grant(std::wstring const& path, std::initializer_list<kiv::users_entry> entries) {
    return grant(path, std::span<kiv::users_entry const>(entries.begin(), entries.size()));
}

// Gives each test a name of its own for its pipe or folder. It needs a running test, as there is
// no current test info otherwise, and it widens character by character, which suits the ASCII
// names used here.
std::wstring current_test_name() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return std::wstring(name.begin(), name.end());
}

// A named pipe whose DACL Wine keeps. Every open of its path by a security
// call takes one of its instances.
class stored_dacl : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = L"\\\\.\\pipe\\lumenix-users-access-" + current_test_name();
        // Every read, write and grant opens the path at least once, and read_security does so
        // twice, so many instances are made ahead.
        for (auto& instance : instances_) {
            instance = CreateNamedPipeW(path_.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, PIPE_UNLIMITED_INSTANCES,
                                        64, 64, 0, nullptr);
            // A failure here skips the test body, but TearDown still runs.
            ASSERT_NE(instance, INVALID_HANDLE_VALUE) << GetLastError();
        }
    }
    // When SetUp stopped early, one slot holds INVALID_HANDLE_VALUE and the later ones are still
    // null, so both are passed over.
    void TearDown() override {
        for (HANDLE instance : instances_)
            if (instance && instance != INVALID_HANDLE_VALUE) CloseHandle(instance);
    }

    std::wstring path_;
    HANDLE instances_[40] = {};
};

}  // namespace

TEST_F(stored_dacl, a_deny_entry_for_users_is_replaced_by_the_new_allow_entry) {
    write_security(path_, {deny(users, FILE_GENERIC_WRITE), allow(everyone, FILE_GENERIC_READ),
                           allow(administrators, file_all_access)});
    // The old deny entry has to go and not merely be outweighed: standing before the new allow
    // entry, it would still refuse users the right to write.
    ASSERT_TRUE(grant(path_, {{data_file_access, 0}}));
    EXPECT_EQ(read_security(path_).entries,
              (std::vector<entry>{allow(everyone, FILE_GENERIC_READ), allow(administrators, file_all_access),
                                  allow(users, data_file_access)}));
}

// Users change what is stored in a shared folder, never the folder itself:
// no deleting or renaming it, no deleting what others put in it, no
// changing its rights or owner.
TEST_F(stored_dacl, a_shared_folder_gives_users_modify_on_its_contents_and_never_the_folder_itself) {
    write_security(path_, {allow(system_sid, file_all_access, inherit_both), allow(users, FILE_GENERIC_READ, inherit_both),
                           allow(administrators, file_all_access, inherit_both)});
    // The Users entry that was there, inheritable and read only, is replaced by two: one for the
    // folder itself and one for its contents.
    ASSERT_TRUE(grant(path_, kiv::shared_folder_entries));
    // INHERIT_ONLY_ACE makes an entry count for nothing on the folder itself. It is only passed on
    // to the files and folders below.
    BYTE const contents_only = inherit_both | INHERIT_ONLY_ACE;
    // Both entries are built from this mask. The one for the folder itself leaves out DELETE, and
    // the one for the contents keeps it.
    DWORD const modify = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;
    EXPECT_EQ(read_security(path_).entries,
              (std::vector<entry>{allow(system_sid, file_all_access, inherit_both),
                                  allow(administrators, file_all_access, inherit_both),
                                  allow(users, modify & ~DWORD{DELETE}), allow(users, modify, contents_only)}));
    // States the rule by itself, apart from the exact masks above. Inherit-only entries are
    // skipped because they give no rights on the folder, and FILE_DELETE_CHILD is checked because
    // it would allow deleting any child whatever the child's own DACL says.
    for (auto const& e : read_security(path_).entries)
        if (e.sid == users && !(e.flags & INHERIT_ONLY_ACE))
            EXPECT_EQ(e.mask & (DELETE | FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER | GENERIC_ALL), 0u) << e;
}

// The first call replaces a Users entry that has another mask and other flags, the second one that
// is identical. In both cases the old entry is dropped before the new one is added, so repeated
// runs do not pile up entries.
TEST_F(stored_dacl, a_second_call_leaves_one_users_entry) {
    write_security(path_, {allow(administrators, file_all_access, inherit_both), allow(users, FILE_GENERIC_READ)});
    ASSERT_TRUE(grant(path_, {{file_all_access, inherit_both}}));
    auto once = read_security(path_);
    ASSERT_TRUE(grant(path_, {{file_all_access, inherit_both}}));
    auto twice = read_security(path_);
    EXPECT_EQ(twice.entries, once.entries);
    EXPECT_EQ(twice.entries, (std::vector<entry>{allow(administrators, file_all_access, inherit_both),
                                                 allow(users, file_all_access, inherit_both)}));
}

TEST_F(stored_dacl, inherited_entries_follow_the_new_one_and_automatic_inheritance_stays) {
    BYTE const inherited = INHERITED_ACE | inherit_both;
    // Two explicit entries followed by three inherited ones, with a Users entry in each group.
    // Both Users entries must go, the inherited deny included, which leaves three of the five and
    // the new one.
    write_security(path_,
                   {allow(system_sid, file_all_access, inherit_both), allow(users, FILE_GENERIC_READ),
                    allow(administrators, file_all_access, inherited), deny(users, FILE_GENERIC_WRITE, inherited),
                    allow(everyone, FILE_GENERIC_READ, inherited)},
                   SE_DACL_AUTO_INHERITED);
    // Makes sure the pipe really stored the bit. Otherwise the check after the grant would fail
    // for a reason that has nothing to do with the grant.
    ASSERT_TRUE(read_security(path_).control & SE_DACL_AUTO_INHERITED) << "the test's own state";
    ASSERT_TRUE(grant(path_, {{file_all_access, inherit_both}}));
    auto after = read_security(path_);
    // The new entry stands after the last explicit entry and before the first inherited one, which
    // is the order Windows expects: explicit entries first.
    EXPECT_EQ(after.entries,
              (std::vector<entry>{allow(system_sid, file_all_access, inherit_both),
                                  allow(users, file_all_access, inherit_both),
                                  allow(administrators, file_all_access, inherited),
                                  allow(everyone, FILE_GENERIC_READ, inherited)}));
    EXPECT_TRUE(after.control & SE_DACL_AUTO_INHERITED) << std::hex << after.control;
    // Writing the DACL back must not cut the object off from what it inherits.
    EXPECT_FALSE(after.control & SE_DACL_PROTECTED) << std::hex << after.control;
}

TEST_F(stored_dacl, a_protected_dacl_stays_protected) {
    write_security(path_, {allow(administrators, file_all_access, inherit_both)}, SE_DACL_PROTECTED);
    ASSERT_TRUE(read_security(path_).control & SE_DACL_PROTECTED) << "the test's own protection";
    ASSERT_TRUE(grant(path_, {{file_all_access, inherit_both}}));
    auto after = read_security(path_);
    // Were the protected bit lost in the rewrite, the entries of the parent could flow in again,
    // so it has to be carried over with the entries.
    EXPECT_TRUE(after.control & SE_DACL_PROTECTED) << std::hex << after.control;
    EXPECT_FALSE(after.control & SE_DACL_AUTO_INHERITED) << std::hex << after.control;
    EXPECT_EQ(after.entries, (std::vector<entry>{allow(administrators, file_all_access, inherit_both),
                                                 allow(users, file_all_access, inherit_both)}));
}

TEST_F(stored_dacl, an_absent_or_null_dacl_counts_as_empty) {
    ASSERT_FALSE(read_security(path_).dacl_present) << "a new pipe has no DACL";
    ASSERT_TRUE(grant(path_, {{data_file_access, 0}}));
    // There was nothing to keep, so the new DACL holds the Users entry alone.
    EXPECT_EQ(read_security(path_).entries, std::vector<entry>{allow(users, data_file_access)});

    // Here a DACL is marked present but its pointer is null, the second way to have no entries to
    // read. The merge must not follow that pointer.
    write_security(path_, {}, 0, true);
    ASSERT_TRUE(read_security(path_).null_dacl) << "the test's own null DACL";
    ASSERT_TRUE(grant(path_, {{file_all_access, inherit_both}}));
    auto after = read_security(path_);
    EXPECT_FALSE(after.null_dacl);
    EXPECT_EQ(after.entries, std::vector<entry>{allow(users, file_all_access, inherit_both)});
}

// The right itself matters more than its inheritance: the grant still succeeds, and the entry has
// flags 0 although inherit_both was asked for.
TEST_F(stored_dacl, without_the_ex_function_the_entry_is_added_without_flags) {
    write_security(path_, {allow(administrators, file_all_access)});
    auto missing = advapi32_substitute::missing(advapi32_entry::add_access_allowed_ace_ex);
    ASSERT_TRUE(grant(path_, {{file_all_access, inherit_both}}));
    EXPECT_EQ(read_security(path_).entries,
              (std::vector<entry>{allow(administrators, file_all_access), allow(users, file_all_access)}));
}

TEST_F(stored_dacl, without_the_control_functions_the_dacl_is_still_written) {
    // The two functions are missing one at a time: the substitute ends with each pass, and the
    // DACL is written afresh before the next one.
    for (auto function :
         {advapi32_entry::get_security_descriptor_control, advapi32_entry::set_security_descriptor_control}) {
        write_security(path_, {allow(everyone, FILE_GENERIC_READ)});
        auto missing = advapi32_substitute::missing(function);
        EXPECT_TRUE(grant(path_, {{data_file_access, 0}})) << kiv::advapi32_export_name(function);
        // Only the entries are compared, not the control bits.
        EXPECT_EQ(read_security(path_).entries,
                  (std::vector<entry>{allow(everyone, FILE_GENERIC_READ), allow(users, data_file_access)}))
            << kiv::advapi32_export_name(function);
    }
}

namespace {
// The export exists but its call fails. Unlike the missing export in the test above, which is
// tolerated, this must make the grant fail.
BOOL WINAPI failing_set_control(PSECURITY_DESCRIPTOR, SECURITY_DESCRIPTOR_CONTROL, SECURITY_DESCRIPTOR_CONTROL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
// Stands for a write that is refused. Its error, 5, is what the trace test further down expects to
// see as 0x80070005.
BOOL WINAPI failing_set_object_security(HANDLE, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}
}  // namespace

TEST_F(stored_dacl, a_failing_step_gives_false_and_leaves_the_dacl_as_it_was) {
    // The starting state has a deny entry for users and the protected bit. A grant that was
    // carried out even in part would change one of them, so the comparison at the end would
    // notice.
    write_security(path_, {deny(users, FILE_GENERIC_WRITE), allow(everyone, FILE_GENERIC_READ)}, SE_DACL_PROTECTED);
    auto before = read_security(path_);
    {
        advapi32_substitute failing(advapi32_entry::set_security_descriptor_control, &failing_set_control);
        EXPECT_FALSE(grant(path_, {{data_file_access, 0}}));
    }
    {
        // The last step of the grant fails here, when the new DACL has been built already.
        advapi32_substitute failing(advapi32_entry::set_kernel_object_security, &failing_set_object_security);
        EXPECT_FALSE(grant(path_, {{data_file_access, 0}}));
    }
    // Without these the old DACL cannot be read, its entries cannot be copied or recognised, or
    // the Users SID cannot be built. There is no lesser result to fall back to, so each one
    // missing makes the grant fail.
    for (auto function : {advapi32_entry::get_kernel_object_security, advapi32_entry::add_ace, advapi32_entry::equal_sid,
                          advapi32_entry::allocate_and_initialize_sid}) {
        auto missing = advapi32_substitute::missing(function);
        EXPECT_FALSE(grant(path_, {{data_file_access, 0}})) << kiv::advapi32_export_name(function);
    }
    auto after = read_security(path_);
    EXPECT_EQ(after.entries, before.entries);
    // The control bits are compared too, as entries alone would not show a lost protection.
    EXPECT_EQ(after.control, before.control);
}

namespace {

// The DACL and control bits handed to SetKernelObjectSecurity, which then runs.
std::vector<security> written;
BOOL WINAPI watched_set_object_security(HANDLE object, SECURITY_INFORMATION information,
                                        PSECURITY_DESCRIPTOR descriptor) {
    // Recorded before the real call, so an attempt is seen even if the system then refuses it.
    // security_of copies everything out, so the record does not depend on the descriptor's
    // lifetime.
    written.push_back(security_of(descriptor));
    return real_advapi32<decltype(::SetKernelObjectSecurity)>("SetKernelObjectSecurity")(object, information,
                                                                                         descriptor);
}

// Files and folders in the prefix's temporary folder, removed afterwards.
class on_disk : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // GetTempPathW returns a path that ends in a backslash, so none is added.
        root_ = std::wstring(temp) + L"users-access-" + current_test_name();
        // Fails if the folder exists already, so a test never starts among the leftovers of an
        // earlier run.
        ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr)) << GetLastError();
        // `written` is shared by all tests in the program, so what an earlier one recorded is
        // dropped.
        written.clear();
    }
    void TearDown() override {
        // The order matters: RemoveDirectoryW removes only empty folders, so the files go first,
        // then the folders, then the root.
        for (auto const& file : files_) DeleteFileW(file.c_str());
        for (auto const& folder : folders_) RemoveDirectoryW(folder.c_str());
        RemoveDirectoryW(root_.c_str());
    }
    std::wstring folder(std::wstring const& name) {
        std::wstring path = root_ + L'\\' + name;
        EXPECT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
        folders_.push_back(path);
        return path;
    }
    std::wstring file(std::wstring const& name) {
        std::wstring path = root_ + L'\\' + name;
        // CREATE_NEW refuses a name that is taken. The name may include a folder, as in
        // "shared\data.xml", but that folder must have been made before.
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
        files_.push_back(path);
        return path;
    }
    // The entries of `before` with the new Users entry merged in.
    static std::vector<entry> merged(security const& before, entry const& added) {
        // Builds the expected list in three parts: explicit entries of others, the new entry,
        // inherited entries of others. Old Users entries are left out of both groups.
        std::vector<entry> result;
        for (auto const& e : before.entries)
            if (e.sid != users && !(e.flags & INHERITED_ACE)) result.push_back(e);
        result.push_back(added);
        for (auto const& e : before.entries)
            if (e.sid != users && (e.flags & INHERITED_ACE)) result.push_back(e);
        return result;
    }

    std::wstring root_;
    std::vector<std::wstring> folders_, files_;
};

}  // namespace

TEST_F(on_disk, a_folder_and_a_file_get_their_own_dacl_with_users_added) {
    struct case_row {
        bool is_folder;
        DWORD mask;
        BYTE flags;
    };
    case_row const rows[] = {
        {true, file_all_access, inherit_both},
        {true, data_file_access, 0},  // flags 0 on a folder: no inheritance flags
        {false, data_file_access, 0},
    };
    // What is checked is the descriptor passed to the system, since the one read back from a file
    // on disk would not show it faithfully.
    advapi32_substitute watched(advapi32_entry::set_kernel_object_security, &watched_set_object_security);
    int n = 0;
    for (auto row : rows) {
        // A number in the name keeps the rows apart, as each makes its own object: object0,
        // object1, object2.
        std::wstring name = L"object" + std::to_wstring(n++);
        auto path = row.is_folder ? folder(name) : file(name);
        auto before = read_security(path);
        // With no entries to begin with, the comparison below could not show that existing ones
        // are kept.
        ASSERT_FALSE(before.entries.empty());
        written.clear();
        ASSERT_TRUE(grant(path, {{row.mask, row.flags}}));
        // Must stop the row when it fails, because the lines below index the first record. It also
        // shows that one grant makes one write.
        ASSERT_EQ(written.size(), 1u);
        EXPECT_TRUE(written[0].dacl_present);
        EXPECT_EQ(written[0].entries, merged(before, allow(users, row.mask, row.flags)))
            << (row.is_folder ? "folder " : "file ") << std::hex << row.mask << ' ' << int(row.flags);
    }
}

TEST_F(on_disk, a_missing_path_gives_false_and_writes_nothing) {
    advapi32_substitute watched(advapi32_entry::set_kernel_object_security, &watched_set_object_security);
    // Here the helper already fails to open the path. The next line has the product code meet a
    // missing path, with the folder above it missing as well.
    EXPECT_FALSE(grant(root_ + L"\\absent", {{data_file_access, 0}}));
    EXPECT_FALSE(kiv::grant_users_access_below(root_, root_ + L"\\absent\\below", kiv::shared_folder_entries));
    EXPECT_TRUE(written.empty());
}

// A grant in a folder that others may write goes only to an object below
// its base, reached without a link and checked on the handle it is written
// through: nothing outside the base, through ".." or by a second name of a
// file elsewhere.
TEST_F(on_disk, a_grant_below_a_base_stays_below_it) {
    std::wstring const base = folder(L"shared");
    std::wstring const inside = file(L"shared\\data.xml");
    std::wstring const outside = file(L"elsewhere.xml");
    // A hard link: its path lies below the base, but it is the same file as the one outside.
    // Writing a DACL through it would change the rights of elsewhere.xml.
    std::wstring const second_name = root_ + L"\\shared\\second name.xml";
    ASSERT_TRUE(CreateHardLinkW(second_name.c_str(), outside.c_str(), nullptr));
    // Listed for removal like the files made by file(), since the shared folder could not be
    // removed with the link still in it.
    files_.push_back(second_name);
    advapi32_substitute watched(advapi32_entry::set_kernel_object_security, &watched_set_object_security);
    struct row {
        std::wstring path;
        bool granted;
    };
    // The ".." path begins with the text of the base and would pass a plain comparison of
    // prefixes. The relative path names the right file if read from the root folder, but it is
    // refused for not being given in full.
    for (row const& r : {row{inside, true}, row{outside, false}, row{base + L"\\..\\elsewhere.xml", false},
                         row{second_name, false}, row{L"shared\\data.xml", false}, row{base + L"\\absent", false}}) {
        written.clear();
        EXPECT_EQ(kiv::grant_users_access_below(base, r.path, kiv::data_file_entries), r.granted) << kiv::wide_to_utf8(r.path);
        // A refused path must not reach the write at all, so the count is 0 and not merely the
        // result false.
        EXPECT_EQ(written.size(), r.granted ? 1u : 0u) << kiv::wide_to_utf8(r.path);
    }
}

namespace {

struct collected_trace final : kiv::trace_sink {
    std::vector<std::wstring> lines;
    // Drops the first 25 characters of the line, so that the level comes first, as in "FAIL ..."
    // or "WARN ...". A line shorter than that would make substr throw. The rest is copied, as the
    // view belongs to the caller.
    void write_trace(std::wstring_view line) override { lines.emplace_back(line.substr(25)); }
};

}  // namespace

// A grant that is refused or fails leaves its cause in the trace: the object,
// and for a failure the error of the step that failed.
TEST_F(on_disk, a_grant_that_is_not_written_is_traced_with_its_cause) {
    std::wstring const base = folder(L"shared");
    std::wstring const inside = file(L"shared\\data.xml");
    std::wstring const outside = file(L"elsewhere.xml");
    struct row {
        std::wstring path;
        bool fails_to_write;
        std::wstring line;
    };
    // The two causes: a write that the system refuses, and a path that is turned away beforehand.
    // The error appears twice in the first line, since 0x80070005 read as a signed 32-bit number
    // is -2147024891.
    row const rows[] = {
        {inside, true,
         L"FAIL Granting Users access failed: cannot change the rights of \"" + inside +
             L"\": error -2147024891 (0x80070005)"},
        {outside, false,
         L"WARN Granting Users access to \"" + outside + L"\" refused: it is not below \"" + base + L"\""},
    };
    for (row const& r : rows) {
        // Declared before the seam that points to it, so it is destroyed after the seam and
        // outlives every use through it.
        collected_trace trace;
        kiv::scoped_seam<kiv::trace_sink*> const sink{kiv::replace_trace_sink, &trace};
        // An optional, so that the substitute is installed only for the row that needs a failing
        // write and is gone before the next row. The refused row runs with the real function.
        std::optional<advapi32_substitute> failing;
        if (r.fails_to_write) failing.emplace(advapi32_entry::set_kernel_object_security, &failing_set_object_security);
        EXPECT_FALSE(kiv::grant_users_access_below(base, r.path, kiv::data_file_entries)) << kiv::wide_to_utf8(r.path);
        // The expected text need only begin one of the lines: other lines may be traced as well,
        // and whatever follows the error code is not compared.
        EXPECT_TRUE(std::any_of(trace.lines.begin(), trace.lines.end(),
                                [&](std::wstring const& line) { return line.starts_with(r.line); }))
            << kiv::wide_to_utf8(r.line) << "\n"
            << (trace.lines.empty() ? std::string("no trace") : kiv::wide_to_utf8(trace.lines.front()));
    }
}

// The working folder's descriptor, written on a pipe (Wine keeps no DACL on a
// folder): administrators and the system may change what is in it, users may
// only read and run it, the owner may not rewrite the DACL, and nothing is
// inherited from the temporary folder above.
TEST_F(stored_dacl, the_protected_folder_descriptor_lets_only_administrators_and_the_system_write) {
    kiv::protected_folder_security security;
    ASSERT_TRUE(SetFileSecurityW(path_.c_str(), DACL_SECURITY_INFORMATION, security.descriptor())) << GetLastError();
    auto const stored = read_security(path_);
    // S-1-3-4 is the owner rights SID. Without an entry for it Windows gives the owner of an
    // object READ_CONTROL and WRITE_DAC, whatever the DACL says. The entry replaces that with
    // READ_CONTROL alone.
    EXPECT_EQ(stored.entries,
              (std::vector<entry>{allow(administrators, file_all_access, inherit_both),
                                  allow(system_sid, file_all_access, inherit_both),
                                  allow(users, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, inherit_both),
                                  allow(L"S-1-3-4", READ_CONTROL, inherit_both)}));
    // The protected bit is what keeps the inheritable entries of the folder above out.
    EXPECT_TRUE(stored.control & SE_DACL_PROTECTED) << std::hex << stored.control;
    // Compares the descriptor itself with what the pipe returned, so the expected list holds for
    // the source as well as for the stored copy.
    EXPECT_EQ(security_of(security.descriptor()).entries, stored.entries);
}

TEST(protected_folder, is_created_once_and_never_taken_over) {
    scratch_folder folder;
    std::wstring const work = folder / L"work";
    ASSERT_NO_THROW(kiv::create_protected_folder(work));
    DWORD const attributes = GetFileAttributesW(work.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    // Written out instead of using EXPECT_THROW because the error code counts too: the refusal
    // must come from the name being taken and not from some other failure.
    try {
        kiv::create_protected_folder(work);
        ADD_FAILURE() << "an existing folder was taken";
    } catch (std::filesystem::filesystem_error const& e) {
        EXPECT_EQ(e.code().value(), ERROR_ALREADY_EXISTS);
    }
    // Folders above the new one are not made on the way. They would have to exist already, or the
    // call throws.
    EXPECT_THROW(kiv::create_protected_folder(folder / L"missing\\work"), std::filesystem::filesystem_error);
}

// The held folder is the one its creating call made: nothing that stands at
// the name already (a folder or a file someone put there) is taken.
TEST(protected_folder, the_held_folder_is_the_one_made_never_one_found) {
    scratch_folder folder;
    std::wstring const taken = folder / L"taken";
    std::wstring const planted_file = folder / L"planted";
    ASSERT_TRUE(CreateDirectoryW(taken.c_str(), nullptr));
    write_bytes(planted_file, "not a folder");
    // Both kinds of existing object must give the same error. A file at the name is not reported
    // differently from a folder.
    for (std::wstring const& existing : {taken, planted_file}) {
        try {
            kiv::held_protected_folder const held(existing);
            ADD_FAILURE() << "took " << kiv::wide_to_utf8(existing);
        } catch (std::filesystem::filesystem_error const& e) {
            EXPECT_EQ(e.code().value(), ERROR_ALREADY_EXISTS) << kiv::wide_to_utf8(existing);
        }
    }
    // A new name gives a held folder (Wine does not keep a held folder from
    // being renamed, so that part is Windows' own).
    std::wstring const work = folder / L"work";
    kiv::held_protected_folder const held(work);
    // `held` lives until the end of the test, so the checks below run while the folder is being
    // held.
    EXPECT_TRUE(held.held());
    EXPECT_TRUE(GetFileAttributesW(work.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    // Holding the folder must not stop the program from working in it.
    EXPECT_TRUE(CreateDirectoryW((work + L"\\inside").c_str(), nullptr)) << "a folder of its own below it";
}
