// A folder that only administrators and the system may change: for what the
// installer extracts and then loads or runs (the DirectX setup library), so
// that no process of the user can replace a file between its extraction and
// its use. Its parent is one that only administrators may write in
// (work_parent.h).
#pragma once

#include <string>

#ifdef _WIN32
#include "winsys/heap_block.h"
#include "winsys/kernel_handle.h"
#include "winsys/well_known_sid.h"

#include <windows.h>
#endif

namespace kiv {

// Creates the folder `path` (its parent must exist) with that protection.
// Throws std::filesystem::filesystem_error when it cannot be created, also
// when something exists there already: a folder made by someone else is
// never taken for ours.
void create_protected_folder(std::wstring const& path);

#ifdef _WIN32
// A protected folder that this program creates and then holds open without
// sharing deletion, for as long as the object lives, so that neither it nor
// a folder above it can be renamed while the run uses it: a folder renamed
// away and replaced by another would be written into and loaded from. The
// handle held is the one of the call that created the folder, so that what
// is held is what was made, not what stands at its name a moment later.
class held_protected_folder {
public:
    // Creates the folder (create_protected_folder) and holds it. Throws
    // std::filesystem::filesystem_error when it cannot be created or held.
    explicit held_protected_folder(std::wstring path);
    held_protected_folder(held_protected_folder const&) = delete;
    held_protected_folder& operator=(held_protected_folder const&) = delete;

    std::wstring const& path() const noexcept { return path_; }
    bool held() const noexcept { return static_cast<bool>(handle_); }
    // The handle it is held by, for what is made in it relative to that
    // handle; null once released.
    HANDLE handle() const noexcept { return handle_.get(); }
    // Lets go of the folder, so that it can be deleted.
    void release() noexcept { handle_.reset(); }

private:
    std::wstring path_;
    kernel_handle handle_;
};

// Access rights of the folder, inherited by everything created in it:
// Administrators and SYSTEM full control, Users read and execute, and the
// owner no more than reading the permissions (an OWNER RIGHTS entry, so that
// the user who owns the folder cannot rewrite its DACL). The DACL is
// protected: nothing is inherited from the parent, whatever it grants.
class protected_folder_security {
public:
    // Throws a long HRESULT when it cannot be built.
    protected_folder_security();
    protected_folder_security(protected_folder_security const&) = delete;
    protected_folder_security& operator=(protected_folder_security const&) = delete;

    SECURITY_ATTRIBUTES* attributes() { return &attributes_; }
    PSECURITY_DESCRIPTOR descriptor() const { return descriptor_.get(); }

private:
    owned_sid administrators_, system_, users_, owner_rights_;
    heap_block dacl_;
    heap_block descriptor_;
    SECURITY_ATTRIBUTES attributes_{};
};
#endif

}  // namespace kiv
