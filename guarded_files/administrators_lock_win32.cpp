/*
 * Holds a lock by keeping one file in the Windows folder open. Taking it opens the folder first,
 * then the file relative to that handle, with a security descriptor built for the purpose. The
 * open handle is the lock, kept in held_ until it is given up or the object ends.
 */
#include "guarded_files/administrators_lock.h"

#include "guarded_files/object_handle.h"
#include "guarded_files/work_parent.h"
#include "winsys/advapi32.h"
#include "winsys/heap_block.h"
#include "winsys/kernel_handle.h"
#include "winsys/well_known_sid.h"

#include <windows.h>

#include <utility>

namespace kiv {

namespace {

// Owned by the administrators; they and SYSTEM may open it, nobody else,
// and nothing is inherited from the Windows folder (which lets users read).
class lock_file_security {
public:
    lock_file_security()
        : administrators_(make_well_known_sid(well_known_sid::administrators)),
          system_(make_well_known_sid(well_known_sid::local_system)) {
        // An ACCESS_ALLOWED_ACE already contains the first DWORD of its SID, so that is subtracted
        // once per entry. With SIDs of 16 and 12 bytes: 8 + (12 - 4 + 16) + (12 - 4 + 12) = 52
        // bytes.
        DWORD size = sizeof(ACL);
        for (PSID sid : {administrators_.get(), system_.get()})
            size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + advapi32::GetLengthSid(sid);
        dacl_ = heap_block(size);
        advapi32::InitializeAcl(dacl_.as<ACL>(), size);
        for (PSID sid : {administrators_.get(), system_.get()})
            advapi32::AddAccessAllowedAce(dacl_.as<ACL>(), FILE_ALL_ACCESS, sid);
        descriptor_ = advapi32::InitializeSecurityDescriptor();
        advapi32::SetSecurityDescriptorDacl(descriptor_.get(), TRUE, dacl_.as<ACL>(), FALSE);
        // Without the protected flag, inheritable entries of the folder could be added to the two
        // above.
        advapi32::SetSecurityDescriptorControl(descriptor_.get(), SE_DACL_PROTECTED, SE_DACL_PROTECTED);
        advapi32::SetSecurityDescriptorOwner(descriptor_.get(), administrators_.get(), FALSE);
    }

    PSECURITY_DESCRIPTOR descriptor() const { return descriptor_.get(); }

private:
    // The descriptor only points to the owner's SID and the list, so these members must live as
    // long as it is used.
    owned_sid administrators_, system_;
    heap_block dacl_;
    heap_block descriptor_;
};

}  // namespace

administrators_lock::administrators_lock(std::wstring name) : name_(std::move(name)) {}

administrators_lock::state administrators_lock::take() {
    // Taking it again while it is held changes nothing, and a single give_up still releases it.
    if (held_) return state::taken;
    std::error_code ec;
    std::wstring const windows = system_windows_folder(ec);
    if (ec) return state::unavailable;
    kernel_handle const folder = open_as_itself(windows, FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    // A link in place of the folder is refused, since the lock file would otherwise be made
    // wherever it leads.
    if (!folder || is_link(folder.get())) return state::unavailable;
    kernel_handle file;
    try {
        lock_file_security const security;
        file = open_lock_file_in(folder.get(), name_, security.descriptor());
    } catch (long) {
        return state::unavailable;
    }
    // A sharing violation means that another handle has the file open; every other error counts as
    // unavailable.
    if (!file) return GetLastError() == ERROR_SHARING_VIOLATION ? state::held_elsewhere : state::unavailable;
    // Ownership passes to held_, otherwise the local handle would close on return and drop the
    // lock.
    held_ = file.release();
    return state::taken;
}

void administrators_lock::give_up() {
    // held_ is cleared as it is closed, so a second call, or the destructor after a call, does
    // nothing.
    if (held_) CloseHandle(std::exchange(held_, nullptr));
}

}  // namespace kiv
