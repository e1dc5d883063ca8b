/*
 * Builds the access list of a protected folder and hands it to the call that creates the folder,
 * so that the rights are not added in a later step. The free function and the holding class both
 * go through create_held, which turns a failure of either step into a filesystem_error; they
 * differ in how long the returned handle lives.
 */
#include "guarded_files/protected_folder.h"

#include "winsys/advapi32.h"
#include "winsys/advapi32_binding.h"
#include "guarded_files/object_handle.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace kiv {

namespace {

constexpr BYTE inherited_by_all = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;

[[noreturn]] void fail(char const* what, std::wstring const& path, DWORD code) {
    throw std::filesystem::filesystem_error(what, std::filesystem::path(path),
                                            std::error_code(static_cast<int>(code), std::system_category()));
}

// The new folder, protected, by the handle of the call that created it;
// without delete sharing, so that it cannot be renamed while it is open.
kernel_handle create_held(std::wstring const& path) {
    kernel_handle folder;
    // The security object reports failure by throwing a long; it is translated here so that
    // callers have one exception type to catch.
    try {
        protected_folder_security security;
        folder = create_folder_as_itself(path, security.descriptor(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE);
    } catch (long hresult) {
        fail("cannot create protected folder", path, static_cast<DWORD>(hresult));
    }
    if (!folder) fail("cannot create protected folder", path, GetLastError());
    return folder;
}

}  // namespace

protected_folder_security::protected_folder_security()
    : administrators_(make_well_known_sid(well_known_sid::administrators)),
      system_(make_well_known_sid(well_known_sid::local_system)),
      users_(make_well_known_sid(well_known_sid::users)),
      owner_rights_(make_well_known_sid(well_known_sid::owner_rights)) {
    struct entry {
        PSID sid;
        DWORD access;
    } const entries[] = {
        {administrators_.get(), FILE_ALL_ACCESS},
        {system_.get(), FILE_ALL_ACCESS},
        {users_.get(), FILE_GENERIC_READ | FILE_GENERIC_EXECUTE},
        {owner_rights_.get(), READ_CONTROL},
    };
    // ACCESS_ALLOWED_ACE already counts the first DWORD of its SID, hence the subtraction. With
    // SIDs of 16, 12, 16 and 12 bytes: 8 + 24 + 20 + 24 + 20 = 96 bytes.
    DWORD size = sizeof(ACL);
    for (entry const& e : entries)
        size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + advapi32::GetLengthSid(e.sid);
    dacl_ = heap_block(size);
    advapi32::InitializeAcl(dacl_.as<ACL>(), size);
    for (entry const& e : entries)
        advapi32::AddAccessAllowedAceEx(dacl_.as<ACL>(), inherited_by_all, e.access, e.sid);

    descriptor_ = advapi32::InitializeSecurityDescriptor();
    // The descriptor stores a pointer to the list, not a copy, so dacl_ must live as long as
    // descriptor_.
    advapi32::SetSecurityDescriptorDacl(descriptor_.get(), TRUE, dacl_.as<ACL>(), FALSE);
    advapi32::SetSecurityDescriptorControl(descriptor_.get(), SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    if (!advapi32::IsValidSecurityDescriptor(descriptor_.get())) throw_hresult(E_UNEXPECTED);
    attributes_ = {sizeof attributes_, descriptor_.get(), FALSE};
}

// The returned handle is dropped at once: the folder stays, but is not held.
void create_protected_folder(std::wstring const& path) { create_held(path); }

// path_ is declared before handle_, so it is already filled when create_held reads it.
held_protected_folder::held_protected_folder(std::wstring path)
    : path_(std::move(path)), handle_(create_held(path_)) {}

}  // namespace kiv
