#include "guarded_files/users_access.h"

#include "winsys/advapi32.h"
#include "winsys/advapi32_binding.h"
#include "winsys/dacl_merge.h"
#include "winsys/hresult.h"
#include "guarded_files/link_guard.h"
#include "guarded_files/object_handle.h"
#include "winsys/trace.h"
#include "winsys/well_known_sid.h"

#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace kiv {

namespace {

// Every standard ACE carries its SID after the header and the access mask.
PSID ace_sid(ACE_HEADER* ace) {
    return reinterpret_cast<std::byte*>(ace) + sizeof(ACE_HEADER) + sizeof(ACCESS_MASK);
}

// The new descriptor keeps taking part in automatic inheritance, or stays
// protected, as the object's did. Without the control functions the
// descriptor is written as it is.
void carry_inheritance_state(PSECURITY_DESCRIPTOR from, PSECURITY_DESCRIPTOR to) {
    try {
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        advapi32::GetSecurityDescriptorControl(from, &control, &revision);
        if (auto bits = carried_control_bits(control)) advapi32::SetSecurityDescriptorControl(to, bits, bits);
    } catch (long hresult) {
        if (hresult != E_NOTIMPL) throw;
    }
}

constexpr DWORD grant_access = READ_CONTROL | WRITE_DAC | FILE_READ_ATTRIBUTES;
constexpr DWORD grant_sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The object a trace line names: the path it was reached by, else the one
// that the system gives its handle.
std::wstring object_name(void* object, std::wstring const& path) {
    return path.empty() ? final_path(object) : path;
}

// grant_users_access, naming `path` (empty: the handle's final path) in the
// trace of a refusal or a failure.
bool grant_through(void* object, std::span<users_entry const> entries, std::wstring const& path) {
    std::wstring const action = L"Granting Users access";
    try {
        // The rights are read and written through the handle given, on an
        // object that is neither a link nor a second name of a file
        // elsewhere (a hard link that someone else made to a file of the
        // system).
        if (!object || object == INVALID_HANDLE_VALUE) return false;
        // Only files and folders on a disk can be links (a named pipe, say,
        // cannot).
        if (GetFileType(object) == FILE_TYPE_DISK) {
            BY_HANDLE_FILE_INFORMATION information{};
            if (!GetFileInformationByHandle(object, &information)) {
                std::error_code const error(static_cast<int>(GetLastError()), std::system_category());
                trace_failure(action, L"GetFileInformationByHandle", object_name(object, path), error);
                return false;
            }
            if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                trace_warning(action + L" refused: \"" + object_name(object, path) + L"\" is a link");
                return false;
            }
            if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && information.nNumberOfLinks != 1) {
                trace_warning(action + L" refused: the file \"" + object_name(object, path) + L"\" has " +
                              std::to_wstring(information.nNumberOfLinks) + L" names");
                return false;
            }
        }
        owned_sid users = make_well_known_sid(well_known_sid::users);
        heap_block file_descriptor = read_object_security(object, DACL_SECURITY_INFORMATION);

        BOOL present = FALSE, defaulted = FALSE;
        ACL* old_dacl = nullptr;
        advapi32::GetSecurityDescriptorDacl(file_descriptor.get(), &present, &old_dacl, &defaulted);
        ACL_SIZE_INFORMATION old_size{0, sizeof(ACL), 0};
        if (present && old_dacl)
            advapi32::GetAclInformation(old_dacl, &old_size, sizeof old_size, AclSizeInformation);

        std::vector<ACE_HEADER*> old_aces(old_size.AceCount);
        std::vector<ace_summary> summaries(old_size.AceCount);
        for (DWORD i = 0; i < old_size.AceCount; ++i) {
            advapi32::GetAce(old_dacl, i, reinterpret_cast<void**>(&old_aces[i]));
            summaries[i] = {old_aces[i]->AceFlags, advapi32::EqualSid(ace_sid(old_aces[i]), users.get()) != FALSE};
        }

        DWORD const new_size = old_size.AclBytesInUse +
                               static_cast<DWORD>(entries.size()) *
                                   (advapi32::GetLengthSid(users.get()) + sizeof(ACE_HEADER) + sizeof(ACCESS_MASK));
        heap_block new_dacl(new_size);
        advapi32::InitializeAcl(new_dacl.as<ACL>(), new_size);
        for (std::size_t i : merged_ace_order(summaries)) {
            if (i == new_users_entry)
                for (users_entry const& entry : entries)
                    advapi32::AddAccessAllowedAceEx(new_dacl.as<ACL>(), entry.flags, entry.mask, users.get());
            else
                advapi32::AddAce(new_dacl.as<ACL>(), MAXDWORD, old_aces[i], old_aces[i]->AceSize);
        }

        heap_block descriptor = advapi32::InitializeSecurityDescriptor();
        advapi32::SetSecurityDescriptorDacl(descriptor.get(), TRUE, new_dacl.as<ACL>(), FALSE);
        carry_inheritance_state(file_descriptor.get(), descriptor.get());
        advapi32::SetKernelObjectSecurity(object, DACL_SECURITY_INFORMATION, descriptor.get());
        return true;
    } catch (long hresult) {
        trace_failure(action, L"cannot change the rights of", object_name(object, path),
                      std::error_code(static_cast<int>(hresult), std::system_category()));
        return false;
    }
}

}  // namespace

bool grant_users_access(void* object, std::span<users_entry const> entries) {
    return grant_through(object, entries, L"");
}

bool grant_users_access_below(std::wstring const& base, std::wstring const& path,
                              std::span<users_entry const> entries) {
    std::wstring const action = L"Granting Users access to \"" + path + L"\"";
    std::wstring const whole = normal_absolute_path(path);
    auto const [parent, name] = parent_and_name(whole);
    if (!names_below(base, whole)) {
        trace_warning(action + L" refused: it is not below \"" + base + L"\"");
        return false;
    }
    try {
        folder_chain const held(base, parent);
        // Relative to the held folder; one on the way that is missing holds
        // nothing to grant, and is never looked for by its path.
        HANDLE const folder = held.held_folder(parent);
        if (!folder) return false;
        kernel_handle const object = open_in(folder, name, grant_access, grant_sharing);
        if (!object) {
            DWORD const error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
                trace_failure(action, L"cannot open", whole,
                              std::error_code(static_cast<int>(error), std::system_category()));
            return false;
        }
        if (std::optional<bool> const owned = object_owned_by_administrators(object.get()); owned != true) {
            trace_warning(action + (owned ? L" refused: its owner is not the administrators"
                                          : L" refused: its owner cannot be read"));
            return false;
        }
        if (!base.empty()) {
            // The folders are held: the final path tells where the object is.
            std::wstring const root = folder_final_path(base);
            std::wstring const where = normal_absolute_path(final_path(object.get()));
            if (root.empty() || where.empty() || !is_inside(root, where)) {
                trace_warning(action + L" refused: it lies at \"" + where + L"\", not below \"" + base + L"\"");
                return false;
            }
        }
        return grant_through(object.get(), entries, whole);
    } catch (std::exception const& failure) {
        // A link on the way, or a folder that cannot be held.
        trace_failure(action, failure);
        return false;
    }
}

}  // namespace kiv
