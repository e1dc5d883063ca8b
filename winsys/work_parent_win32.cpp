/*
 * Reads from Windows what stands at a path and who may change it. A probe opens the object once
 * and asks its link, folder, owner and DACL questions of that one handle, so the answers describe
 * the same object even if the path is renamed meanwhile. The DACL is flattened into plain entries,
 * which dacl_lets_others_change then judges. Rights that cannot be read come back as an empty
 * optional, not as false.
 */
#include "winsys/work_parent.h"

#include "winsys/advapi32.h"
#include "winsys/link_guard.h"
#include "winsys/object_handle.h"
#include "winsys/well_known_sid.h"

#include <windows.h>

#include <vector>

namespace kiv {

namespace {

bool trusted_sid(PSID sid) {
    for (well_known_sid trusted :
         {well_known_sid::administrators, well_known_sid::local_system, well_known_sid::trusted_installer}) {
        if (advapi32::EqualSid(sid, make_well_known_sid(trusted).get())) return true;
    }
    return false;
}

// The cast follows the type in the header, since the layout after it depends on that type. Only an
// allowed entry has its SID compared; other kinds carry a zero mask.
access_entry entry_of(ACE_HEADER const* header) {
    switch (header->AceType) {
    case ACCESS_ALLOWED_ACE_TYPE: {
        auto const* ace = reinterpret_cast<ACCESS_ALLOWED_ACE const*>(header);
        return {access_entry::kind::allowed, trusted_sid(const_cast<DWORD*>(&ace->SidStart)), ace->Mask};
    }
    case ACCESS_DENIED_ACE_TYPE:
        return {access_entry::kind::denied, false, reinterpret_cast<ACCESS_DENIED_ACE const*>(header)->Mask};
    default:
        return {access_entry::kind::other, false, 0};
    }
}

// The DACL of the open object judged; none when it cannot be read.
std::optional<bool> object_changeable_by_others(HANDLE object) {
    try {
        heap_block const descriptor = read_object_security(object, DACL_SECURITY_INFORMATION);
        BOOL present = FALSE, defaulted = FALSE;
        ACL* dacl = nullptr;
        advapi32::GetSecurityDescriptorDacl(descriptor.get(), &present, &dacl, &defaulted);
        std::vector<access_entry> entries;
        // A missing or NULL DACL grants everyone full access, while an empty one grants nothing.
        // Both leave the list empty, so the flag passed below tells them apart.
        if (present && dacl) {
            for (DWORD i = 0; i < dacl->AceCount; ++i) {
                void* ace = nullptr;
                advapi32::GetAce(dacl, i, &ace);
                entries.push_back(entry_of(static_cast<ACE_HEADER const*>(ace)));
            }
        }
        return dacl_lets_others_change(present && dacl, entries);
    } catch (long) {
        return std::nullopt;
    }
}

kernel_handle open_for_probe(std::wstring const& path) {
    // READ_CONTROL is needed to read the DACL. Sharing all three modes lets others read, write,
    // rename or delete the object while the probe holds it.
    return open_as_itself(path, READ_CONTROL | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
}

}  // namespace

std::wstring system_windows_folder(std::error_code& ec) {
    ec.clear();
    wchar_t buffer[MAX_PATH + 1];
    UINT const n = GetSystemWindowsDirectoryW(buffer, MAX_PATH + 1);
    // On success the length excludes the terminator, so at most MAX_PATH (260) fits the 261
    // characters; a larger result is the size needed, and the buffer holds no path.
    if (n == 0 || n > MAX_PATH) {
        ec.assign(n == 0 ? static_cast<int>(GetLastError()) : ERROR_BUFFER_OVERFLOW, std::system_category());
        return {};
    }
    return std::wstring(buffer, n);
}

namespace detail {

parent_probe probe_parent(std::wstring const& path) {
    kernel_handle const object = open_for_probe(path);
    if (!object) {
        DWORD const code = GetLastError();
        // Something that cannot be opened is there all the same, and unknown.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return {};
        return {true, false, false, std::nullopt, std::nullopt};
    }
    parent_probe found;
    found.exists = true;
    BY_HANDLE_FILE_INFORMATION information{};
    // A failed query counts as not a folder.
    found.folder = GetFileInformationByHandle(object.get(), &information) &&
                   (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    found.link = is_link(object.get());
    found.owned_by_administrators = object_owned_by_administrators(object.get());
    found.changeable_by_others = object_changeable_by_others(object.get());
    return found;
}

std::optional<bool> rights_from_file_system(std::wstring const& path) {
    kernel_handle const object = open_for_probe(path);
    if (!object) return std::nullopt;
    return object_changeable_by_others(object.get());
}

}  // namespace detail

}  // namespace kiv
