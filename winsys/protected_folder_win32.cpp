/*
 * Builds a security descriptor in code and creates a folder that carries it from the moment it
 * exists. The constructor works in dependency order: SIDs, the DACL made from them, the descriptor
 * that points at the DACL, then the attributes that point at the descriptor.
 * create_protected_folder passes those attributes to CreateDirectoryW, and held_protected_folder
 * calls it before opening a handle of its own.
 */
#include "winsys/protected_folder.h"

#include "winsys/advapi32.h"
#include "winsys/advapi32_binding.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace kiv {

namespace {

constexpr BYTE inherited_by_all = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;

}  // namespace

protected_folder_security::protected_folder_security()
    : administrators_(make_well_known_sid(well_known_sid::administrators)),
      system_(make_well_known_sid(well_known_sid::local_system)),
      users_(make_well_known_sid(well_known_sid::users)),
      owner_rights_(make_well_known_sid(well_known_sid::owner_rights)) {
    // The owner-rights entry replaces the implicit right of an object's owner to rewrite its DACL;
    // with READ_CONTROL the entry lets the owner only read the descriptor.
    struct entry {
        PSID sid;
        DWORD access;
    } const entries[] = {
        {administrators_.get(), FILE_ALL_ACCESS},
        {system_.get(), FILE_ALL_ACCESS},
        {users_.get(), FILE_GENERIC_READ | FILE_GENERIC_EXECUTE},
        {owner_rights_.get(), READ_CONTROL},
    };
    DWORD size = sizeof(ACL);
    // ACCESS_ALLOWED_ACE already counts the SID's first DWORD, so that is taken off before the
    // whole SID is added: a 16-byte SID needs 12 - 4 + 16 = 24 bytes.
    for (entry const& e : entries)
        size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + advapi32::GetLengthSid(e.sid);
    dacl_ = heap_block(size);
    advapi32::InitializeAcl(dacl_.as<ACL>(), size);
    for (entry const& e : entries)
        advapi32::AddAccessAllowedAceEx(dacl_.as<ACL>(), inherited_by_all, e.access, e.sid);

    descriptor_ = advapi32::InitializeSecurityDescriptor();
    // The descriptor stores a pointer to the DACL, not a copy, so dacl_ has to live as long as
    // descriptor_.
    advapi32::SetSecurityDescriptorDacl(descriptor_.get(), TRUE, dacl_.as<ACL>(), FALSE);
    // Keeps inheritable entries of the parent folder out of this DACL.
    advapi32::SetSecurityDescriptorControl(descriptor_.get(), SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    if (!advapi32::IsValidSecurityDescriptor(descriptor_.get())) throw_hresult(E_UNEXPECTED);
    attributes_ = {sizeof attributes_, descriptor_.get(), FALSE};
}

void create_protected_folder(std::wstring const& path) {
    auto fail = [&](DWORD code) {
        throw std::filesystem::filesystem_error("cannot create protected folder", std::filesystem::path(path),
                                                std::error_code(static_cast<int>(code), std::system_category()));
    };
    try {
        protected_folder_security security;
        // CreateDirectoryW fails when the path already exists, so a folder with other rights is
        // not taken over. The exception from fail is no long and passes the handler below
        // untouched.
        if (!CreateDirectoryW(path.c_str(), security.attributes())) fail(GetLastError());
    } catch (long hresult) {
        fail(static_cast<DWORD>(hresult));
    }
}

held_protected_folder::held_protected_folder(std::wstring path) : path_(std::move(path)) {
    create_protected_folder(path_);
    handle_ = kernel_handle(CreateFileW(path_.c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle_) {
        // Read before RemoveDirectoryW, which may overwrite the last error. The folder is removed
        // here because a constructor that throws gets no destructor call.
        DWORD const code = GetLastError();
        RemoveDirectoryW(path_.c_str());
        throw std::filesystem::filesystem_error("cannot hold protected folder", std::filesystem::path(path_),
                                                std::error_code(static_cast<int>(code), std::system_category()));
    }
}

}  // namespace kiv
