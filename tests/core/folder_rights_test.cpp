// Who besides the administrators may change an existing folder: the decision
// over an owner and a DACL's entries that an installation folder, the folder
// of a trusted log and the folders on the way to a name removed at the next
// restart must pass.
#include "guarded_files/folder_rights.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kiv::access_entry;
using kiv::guarded_rights;
using kiv::trustee;
namespace ace = kiv::ace;

// Rights masks as Windows numbers them.
constexpr std::uint32_t full_control = 0x001F01FF;
constexpr std::uint32_t read_and_execute = 0x001200A9;
constexpr std::uint32_t modify = 0x001301BF;
constexpr std::uint32_t write_data = 0x00000002;
constexpr std::uint32_t add_subfolder = 0x00000004;
constexpr std::uint32_t delete_child = 0x00000040;
constexpr std::uint32_t delete_right = 0x00010000;
constexpr std::uint32_t read_control = 0x00020000;
constexpr std::uint32_t write_dac = 0x00040000;
constexpr std::uint32_t write_owner = 0x00080000;
constexpr std::uint32_t generic_all = 0x10000000;
constexpr std::uint32_t generic_write = 0x40000000;
constexpr std::uint32_t generic_read_execute = 0xA0000000;

constexpr std::uint8_t inherit_all = ace::object_inherit | ace::container_inherit;
constexpr std::uint8_t inherited = 0x10;
constexpr std::uint8_t allowed_object = 0x05, allowed_callback = 0x09;

// The entries that Program Files gives a folder made in it: the
// administrators' own, the users' reading, and CREATOR OWNER's inherit-only
// full control.
std::vector<access_entry> program_files_entries() {
    return {
        {ace::allowed, inherit_all, full_control, trustee::administrators},
        {ace::allowed, inherited, full_control, trustee::administrators},
        {ace::allowed, inherit_all | ace::inherit_only, generic_all, trustee::creator_owner},
        {ace::allowed, inherit_all, read_and_execute, trustee::other},
        {ace::allowed, inherit_all | ace::inherit_only, generic_read_execute, trustee::other},
    };
}

// What protected_folder_security writes: OWNER RIGHTS may read the rights only.
std::vector<access_entry> protected_folder_entries() {
    return {
        {ace::allowed, inherit_all, full_control, trustee::administrators},
        {ace::allowed, inherit_all, read_and_execute, trustee::other},
        {ace::allowed, inherit_all, read_control, trustee::owner_rights},
    };
}

struct case_row {
    char const* what;
    std::vector<access_entry> added;  // after the entries of Program Files
    bool contents_kept;               // guarded_rights::contents
    bool names_kept;                  // guarded_rights::names
};

}  // namespace

TEST(kept_by_administrators, entries_of_others_that_write_delete_or_change_rights_refuse_the_folder) {
    case_row const rows[] = {
        {"Program Files' own entries", {}, true, true},
        {"users read and execute", {{ace::allowed, 0, read_and_execute, trustee::other}}, true, true},
        {"users write data", {{ace::allowed, 0, write_data, trustee::other}}, false, true},
        {"users add a folder", {{ace::allowed, 0, add_subfolder, trustee::other}}, false, true},
        {"authenticated users delete", {{ace::allowed, 0, delete_right, trustee::other}}, false, false},
        {"users delete children", {{ace::allowed, 0, delete_child, trustee::other}}, false, false},
        {"everyone changes the rights", {{ace::allowed, 0, write_dac, trustee::other}}, false, false},
        {"everyone takes the ownership", {{ace::allowed, 0, write_owner, trustee::other}}, false, false},
        {"users modify, inherited from a drive's root", {{ace::allowed, inherited, modify, trustee::other}},
         false, false},
        {"users generic write", {{ace::allowed, 0, generic_write, trustee::other}}, false, true},
        {"users generic all", {{ace::allowed, 0, generic_all, trustee::other}}, false, false},
        {"the installing user full control", {{ace::allowed, 0, full_control, trustee::other}}, false, false},
        {"an allowing object entry", {{allowed_object, 0, write_data, trustee::other}}, false, true},
        {"an allowing callback entry", {{allowed_callback, 0, delete_right, trustee::other}}, false, false},
        {"an entry of an unknown type", {{0x7F, 0, write_data, trustee::other}}, false, true},
        {"users denied writing", {{ace::denied, 0, modify, trustee::other}}, true, true},
        {"everyone denied everything, object entry", {{0x06, 0, full_control, trustee::other}}, true, true},
        {"users denied, callback entry", {{0x0A, 0, full_control, trustee::other}}, true, true},
        {"administrators write", {{ace::allowed, 0, full_control, trustee::administrators}}, true, true},
        {"owner rights full control", {{ace::allowed, 0, full_control, trustee::owner_rights}}, true, true},
        {"creator owner full control on the folder itself", {{ace::allowed, 0, generic_all, trustee::creator_owner}},
         true, true},
        // Passes nothing on and applies to nothing: no one holds it.
        {"users write, inherit-only, passed on to nothing",
         {{ace::allowed, ace::inherit_only, modify, trustee::other}}, true, true},
        // The files this program writes into the folder would get it.
        {"users write, inherit-only, passed on to files",
         {{ace::allowed, ace::object_inherit | ace::inherit_only, write_data, trustee::other}}, false, true},
        {"users delete, inherit-only, passed on to folders",
         {{ace::allowed, ace::container_inherit | ace::inherit_only, delete_right, trustee::other}}, false, true},
        {"users read, inherit-only, passed on to all",
         {{ace::allowed, inherit_all | ace::inherit_only, generic_read_execute, trustee::other}}, true, true},
    };
    for (case_row const& row : rows) {
        kiv::object_rights rights{true, true, program_files_entries()};
        rights.entries.insert(rights.entries.end(), row.added.begin(), row.added.end());
        EXPECT_EQ(kiv::kept_by_administrators(rights, guarded_rights::contents), row.contents_kept) << row.what;
        EXPECT_EQ(kiv::kept_by_administrators(rights, guarded_rights::names), row.names_kept) << row.what;
    }
}

TEST(kept_by_administrators, a_foreign_owner_or_a_missing_dacl_refuses_whatever_the_entries) {
    struct owner_row {
        bool owner_trusted, has_dacl;
        std::vector<access_entry> entries;
        bool kept;
    };
    owner_row const rows[] = {
        {true, true, protected_folder_entries(), true},
        {true, true, {}, true},  // an empty DACL: nobody but the owner
        {false, true, protected_folder_entries(), false},
        {false, true, {}, false},  // the owner may always write the DACL
        {true, false, {}, false},  // a NULL DACL: everybody may do everything
        {true, false, protected_folder_entries(), false},
    };
    for (owner_row const& row : rows) {
        kiv::object_rights const rights{row.owner_trusted, row.has_dacl, row.entries};
        for (auto guarded : {guarded_rights::contents, guarded_rights::names})
            EXPECT_EQ(kiv::kept_by_administrators(rights, guarded), row.kept)
                << "owner trusted " << row.owner_trusted << ", DACL " << row.has_dacl << ", entries "
                << row.entries.size();
    }
}

TEST(kept_by_administrators, a_deny_entry_before_an_allowing_one_does_not_make_it_safe) {
    // Deny entries take away only what they name; the write stays allowed.
    kiv::object_rights const rights{true, true,
                                    {{ace::denied, 0, delete_right, trustee::other},
                                     {ace::allowed, 0, write_data | delete_right, trustee::other}}};
    EXPECT_FALSE(kiv::kept_by_administrators(rights, guarded_rights::contents));
    EXPECT_FALSE(kiv::kept_by_administrators(rights, guarded_rights::names));
}

// A mutex that keeps the elevated programs out while someone holds it: only
// when nobody but the administrators made it, or may wait on it (which takes
// it) or give themselves that right.
TEST(kept_by_administrators, a_mutex_that_others_may_take_or_made_is_not_kept) {
    constexpr std::uint32_t mutex_all_access = 0x001F0001;
    constexpr std::uint32_t query_state = 0x00000001;
    constexpr std::uint32_t synchronize = 0x00100000;
    constexpr std::uint32_t generic_execute = 0x20000000;
    constexpr std::uint32_t generic_read = 0x80000000;
    struct mutex_row {
        char const* what;
        bool owner_trusted, has_dacl;
        std::uint32_t others;  // everyone's entry; 0: none
        bool kept;
    };
    mutex_row const rows[] = {
        {"the setup programs' own: others may query its state", true, true, query_state, true},
        {"others may also read its rights", true, true, query_state | read_control | generic_read, true},
        {"no entry for others", true, true, 0, true},
        {"made with everyone's full access, as before", true, true, mutex_all_access, false},
        {"others may wait on it", true, true, synchronize | query_state, false},
        {"others may execute: wait", true, true, generic_execute, false},
        {"others may change its rights", true, true, write_dac, false},
        {"others may take its ownership", true, true, write_owner, false},
        {"made by an ordinary user", false, true, query_state, false},
        {"no DACL", true, false, 0, false},
    };
    for (mutex_row const& row : rows) {
        kiv::object_rights rights{row.owner_trusted, row.has_dacl,
                                  {{ace::allowed, 0, mutex_all_access, trustee::administrators}}};
        if (row.others) rights.entries.push_back({ace::allowed, 0, row.others, trustee::other});
        EXPECT_EQ(kiv::kept_by_administrators(rights, guarded_rights::taking), row.kept) << row.what;
    }
}

namespace {

// Two accounts that the stand-in for Windows' lookup knows.
std::wstring known_account(std::wstring const& sid) {
    if (sid == L"S-1-5-11") return L"NT AUTHORITY\\Authenticated Users";
    if (sid == L"S-1-5-21-1-2-3-1001") return L"PC\\alice";
    return {};
}

}  // namespace

// What decided that a folder is not kept, for the log: the owner, a missing
// DACL, or the first entry that gives someone else a guarded right, with
// the guarded rights it gives; each SID with the account name that the
// lookup gives, when it gives one.
TEST(why_not_kept, names_the_owner_or_the_right_that_decided_it) {
    struct row {
        char const* what;
        kiv::object_rights rights;
        guarded_rights guarded;
        kiv::account_namer name_of;
        std::wstring reason;
    };
    auto const entries = [](std::vector<access_entry> added) {
        std::vector<access_entry> all = program_files_entries();
        all.insert(all.end(), added.begin(), added.end());
        return all;
    };
    row const rows[] = {
        {"kept", {true, true, program_files_entries()}, guarded_rights::names, &known_account, L""},
        {"an owner with a name",
         {false, true, program_files_entries(), L"S-1-5-21-1-2-3-1001"},
         guarded_rights::names, &known_account, L"its owner is S-1-5-21-1-2-3-1001 (PC\\alice)"},
        {"an owner without a name",
         {false, true, program_files_entries(), L"S-1-5-21-9-9-9-500"},
         guarded_rights::names, &known_account, L"its owner is S-1-5-21-9-9-9-500"},
        {"an owner not read",
         {false, true, program_files_entries()},
         guarded_rights::contents, &known_account, L"its owner is not one of the administrators"},
        {"no DACL", {true, false, {}}, guarded_rights::names, &known_account,
         L"it has no DACL, which lets everybody do everything"},
        {"the guarded rights of the first entry that gives some, the others' reading passed over",
         {true, true,
          entries({{ace::allowed, 0, modify | delete_child, trustee::other, L"S-1-5-11"},
                   {ace::allowed, 0, write_dac, trustee::other, L"S-1-5-21-1-2-3-1001"}})},
         guarded_rights::names, &known_account,
         L"S-1-5-11 (NT AUTHORITY\\Authenticated Users) holds FILE_DELETE_CHILD, DELETE (0x00010040)"},
        {"the same entry for the contents, without a lookup",
         {true, true, entries({{ace::allowed, 0, write_data | write_owner, trustee::other, L"S-1-5-11"}})},
         guarded_rights::contents, nullptr, L"S-1-5-11 holds FILE_WRITE_DATA, WRITE_OWNER (0x00080002)"},
        {"an inherit-only entry for what is made inside",
         {true, true,
          entries({{ace::allowed, inherit_all | ace::inherit_only, generic_write, trustee::other, L"S-1-5-11"}})},
         guarded_rights::contents, nullptr, L"S-1-5-11 holds GENERIC_WRITE (0x40000000) on what is made in it"},
        {"an entry whose SID was not read",
         {true, true, entries({{ace::allowed, 0, generic_all, trustee::other}})}, guarded_rights::names,
         &known_account, L"someone other than the administrators holds GENERIC_ALL (0x10000000)"},
    };
    for (row const& r : rows) {
        EXPECT_EQ(kiv::why_not_kept(r.rights, r.guarded, r.name_of), r.reason) << r.what;
        EXPECT_EQ(kiv::kept_by_administrators(r.rights, r.guarded), r.reason.empty()) << r.what;
    }
}
