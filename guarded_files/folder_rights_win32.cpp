/*
 * Reads the owner and DACL of an open object into the plain object_rights that the decisions in
 * folder_rights.cpp work on, and answers from them whether a folder keeps the guarded rights. A
 * path is first opened as itself and turned down if it is a link; the open handle then goes to one
 * shared check, which asks the test seam before the file system. That check gives a reason in
 * words, and the yes-or-no functions only test whether the reason is empty. What cannot be opened
 * or read counts as not kept.
 */
#include "guarded_files/folder_rights.h"

#include "winsys/advapi32.h"
#include "winsys/kernel_handle.h"
#include "guarded_files/link_guard.h"
#include "guarded_files/object_handle.h"
#include "winsys/trace.h"
#include "winsys/well_known_sid.h"

#include <windows.h>
#include <sddl.h>

#include <cstring>
#include <iterator>
#include <string>
#include <system_error>

namespace kiv {

namespace {

// The SID of an entry: after the mask for the common layouts, after the
// object types for the object entries. None for a layout not known here.
PSID entry_sid(ACE_HEADER const* header) {
    // Each entry starts with a 4-byte header and a 4-byte mask, so the common layouts have their
    // SID at offset 8.
    auto const* bytes = reinterpret_cast<unsigned char const*>(header);
    switch (header->AceType) {
    case ACCESS_ALLOWED_ACE_TYPE:
    case ACCESS_DENIED_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_ACE_TYPE:
        return const_cast<unsigned char*>(bytes + 8);
    case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
    case ACCESS_DENIED_OBJECT_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE: {
        DWORD object_flags = 0;
        std::memcpy(&object_flags, bytes + 8, sizeof object_flags);
        // Object entries have 4 bytes of flags at offset 8, then up to two 16-byte GUIDs, each
        // there only when its flag is set. The SID is thus at 12 with neither, 28 with one and 44
        // with both.
        std::size_t at = 12;
        if (object_flags & ACE_OBJECT_TYPE_PRESENT) at += sizeof(GUID);
        if (object_flags & ACE_INHERITED_OBJECT_TYPE_PRESENT) at += sizeof(GUID);
        return const_cast<unsigned char*>(bytes + at);
    }
    default:
        // Without a SID the entry is classed as trustee::other, so an unknown layout can only
        // count against the folder.
        return nullptr;
    }
}

// Made once for each read_object_rights call, then compared with the owner and with every entry's
// SID.
struct known_sids {
    owned_sid administrators = make_well_known_sid(well_known_sid::administrators);
    owned_sid system = make_well_known_sid(well_known_sid::local_system);
    owned_sid installer = make_well_known_sid(well_known_sid::trusted_installer);
    owned_sid owner_rights = make_well_known_sid(well_known_sid::owner_rights);
    owned_sid creator_owner = make_well_known_sid(well_known_sid::creator_owner);

    trustee of(PSID sid) const {
        // A SID that runs past its entry, or is no SID, names someone unknown.
        if (!sid || !advapi32::IsValidSid(sid)) return trustee::other;
        for (PSID trusted : {administrators.get(), system.get(), installer.get()})
            if (advapi32::EqualSid(sid, trusted)) return trustee::administrators;
        if (advapi32::EqualSid(sid, owner_rights.get())) return trustee::owner_rights;
        if (advapi32::EqualSid(sid, creator_owner.get())) return trustee::creator_owner;
        return trustee::other;
    }
};

// A block that LocalAlloc made, freed with LocalFree.
struct local_block_traits {
    using handle_type = void*;
    static constexpr void* empty = nullptr;
    static bool valid(void* block) noexcept { return block != nullptr; }
    static void free(void* block) noexcept { LocalFree(block); }
};
using local_block = owner<local_block_traits>;

// A SID in its text form; empty for no SID or one that is not valid.
std::wstring sid_text(PSID sid) {
    if (!sid || !advapi32::IsValidSid(sid)) return {};
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text)) return {};
    local_block const owned(text);
    // The returned string is copied from the block before `owned` frees it.
    return text;
}

}  // namespace

// A name or domain that does not fit in 256 characters fails the lookup like an unknown SID does;
// why_not_kept then shows the bare SID.
std::wstring account_name(std::wstring const& sid) {
    PSID binary = nullptr;
    if (!ConvertStringSidToSidW(sid.c_str(), &binary)) return {};
    local_block const owned(binary);
    wchar_t name[256] = {};
    wchar_t domain[256] = {};
    DWORD name_size = std::size(name);
    DWORD domain_size = std::size(domain);
    SID_NAME_USE use{};
    if (!LookupAccountSidW(nullptr, binary, name, &name_size, domain, &domain_size, &use)) return {};
    // Some accounts have no domain, such as Everyone (S-1-1-0); those get no leading backslash.
    return domain[0] ? std::wstring(domain) + L"\\" + name : std::wstring(name);
}

std::optional<object_rights> read_object_rights(void* object) {
    try {
        // The owner, the DACL and its entries are pointers into this block, so it has to outlive
        // the loop; the result holds only copies.
        heap_block const descriptor =
            read_object_security(object, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION);
        known_sids const sids;
        object_rights rights;
        PSID owner = nullptr;
        BOOL defaulted = FALSE;
        advapi32::GetSecurityDescriptorOwner(descriptor.get(), &owner, &defaulted);
        // A missing owner is classed as trustee::other and so is not trusted.
        rights.owner_trusted = sids.of(owner) == trustee::administrators;
        rights.owner = sid_text(owner);
        BOOL present = FALSE;
        ACL* dacl = nullptr;
        advapi32::GetSecurityDescriptorDacl(descriptor.get(), &present, &dacl, &defaulted);
        // A DACL can be present and still NULL, which allows everything. One with zero entries is
        // different: it allows nobody, so has_dacl stays true and the list is empty.
        rights.has_dacl = present && dacl;
        if (!rights.has_dacl) return rights;
        ACL_SIZE_INFORMATION size{};
        advapi32::GetAclInformation(dacl, &size, sizeof size, AclSizeInformation);
        for (DWORD i = 0; i < size.AceCount; ++i) {
            void* entry = nullptr;
            advapi32::GetAce(dacl, i, &entry);
            auto const* header = static_cast<ACE_HEADER const*>(entry);
            DWORD mask = 0;
            // The mask follows the header in every layout that entry_sid knows, so it is read
            // before the type is looked at.
            std::memcpy(&mask, static_cast<unsigned char const*>(entry) + sizeof(ACE_HEADER), sizeof mask);
            PSID const sid = entry_sid(header);
            rights.entries.push_back({header->AceType, header->AceFlags, mask, sids.of(sid), sid_text(sid)});
        }
        return rights;
    } catch (long) {
        // No answer is kept apart from an empty object_rights, so that the caller can say that the
        // reading failed.
        return std::nullopt;
    }
}

namespace {

// Why the open folder `folder`, found at `path`, does not keep `guarded`;
// empty when it does (folder_kept_by_administrators).
std::wstring why_open_folder_not_kept(void* folder, std::wstring const& path, guarded_rights guarded) {
    // The seam comes first, so a test's rights count even where the file system keeps none.
    if (std::optional<object_rights> const probed = probed_rights(path))
        return why_not_kept(*probed, guarded, &account_name);
    // Where the file system keeps no rights (Wine), none could be told apart.
    if (!file_system_keeps_security()) return {};
    std::optional<object_rights> const rights = read_object_rights(folder);
    if (!rights) return L"its owner and rights cannot be read";
    return why_not_kept(*rights, guarded, &account_name);
}

}  // namespace

bool folder_kept_by_administrators(void* folder, std::wstring const& path, guarded_rights guarded) {
    return why_open_folder_not_kept(folder, path, guarded).empty();
}

bool folder_kept_by_administrators(std::wstring const& path, guarded_rights guarded) {
    return why_folder_not_kept(path, guarded).empty();
}

std::wstring why_folder_not_kept(std::wstring const& path, guarded_rights guarded) {
    // The link check and the reading of rights use this one handle, so both speak of the same
    // object even if the path is renamed meanwhile. READ_CONTROL is needed for the owner and DACL.
    kernel_handle const folder =
        open_as_itself(path, READ_CONTROL | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (!folder)
        return L"it cannot be opened: " +
               failure_text(L"", L"", std::error_code(static_cast<int>(GetLastError()), std::system_category()));
    if (is_link(folder.get())) return L"it is a link";
    return why_open_folder_not_kept(folder.get(), path, guarded);
}

}  // namespace kiv
