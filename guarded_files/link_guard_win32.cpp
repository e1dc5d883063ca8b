#include "guarded_files/link_guard.h"

#include "guarded_files/held_folders.h"
#include "guarded_files/object_handle.h"
#include "guarded_files/protected_folder.h"
#include "winsys/advapi32.h"
#include "winsys/kernel_handle.h"
#include "winsys/well_known_sid.h"
#include "winsys/wine.h"

#include <windows.h>

#include <optional>
#include <vector>

namespace kiv {

namespace {

// Without FILE_SHARE_DELETE: nobody can rename or delete a held folder
// while it is held. READ_CONTROL for the checks of its rights.
constexpr DWORD held_access = FILE_READ_ATTRIBUTES | READ_CONTROL;
constexpr DWORD held_sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// What a deletion needs of the object: the right to delete, and, in a tree
// of the program's own, to clear a read-only attribute that would refuse it.
constexpr DWORD removal_access = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;

// The held object must be a folder and no link.
void refuse_unless_folder(kernel_handle const& object, std::wstring const& path) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(object.get(), &information))
        throw_file_error("cannot hold folder", path, GetLastError());
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) throw_link_refused("link on the way", path);
    if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        throw_file_error("cannot hold folder", path, ERROR_DIRECTORY);
}

// Sets or clears FILE_ATTRIBUTE_READONLY on the open object (opened with
// FILE_WRITE_ATTRIBUTES); the attributes it had, none when they could not
// be read or changed. Times of 0 stay as they are.
std::optional<DWORD> change_read_only(HANDLE object, bool read_only) {
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(object, FileBasicInfo, &basic, sizeof basic)) return std::nullopt;
    DWORD const original = basic.FileAttributes;
    if (bool(original & FILE_ATTRIBUTE_READONLY) == read_only) return original;
    FILE_BASIC_INFO changed{};
    DWORD const others = original & ~DWORD{FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_READONLY};
    changed.FileAttributes = read_only ? others | FILE_ATTRIBUTE_READONLY : others ? others : FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(object, FileBasicInfo, &changed, sizeof changed)) return std::nullopt;
    return original;
}

void put_back_attributes(HANDLE object, DWORD attributes) {
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(object, FileBasicInfo, &basic, sizeof basic);
}

// Deletes the open object (opened with DELETE access); a read-only one is
// refused (ERROR_ACCESS_DENIED).
bool dispose(HANDLE object) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(object, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

// The same for a read-only one too (opened with removal_access); false,
// with its attributes as they were, when it stays.
bool dispose_read_only_too(HANDLE object) {
    std::optional<DWORD> const before = change_read_only(object, false);
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (SetFileInformationByHandle(object, FileDispositionInfo, &disposition, sizeof disposition)) return true;
    DWORD const code = GetLastError();
    if (before && (*before & FILE_ATTRIBUTE_READONLY)) put_back_attributes(object, *before);
    SetLastError(code);
    return false;
}

// The names in the open folder (opened with FILE_LIST_DIRECTORY), read from
// its handle; "." and ".." left out. False when it cannot be read.
bool list_folder(HANDLE folder, std::vector<std::wstring>& names) {
    std::vector<unsigned char> buffer(64 * 1024);
    for (bool first = true;; first = false) {
        if (!GetFileInformationByHandleEx(folder, first ? FileIdBothDirectoryRestartInfo : FileIdBothDirectoryInfo,
                                          buffer.data(), static_cast<DWORD>(buffer.size())))
            return GetLastError() == ERROR_NO_MORE_FILES;
        for (std::size_t at = 0;;) {
            auto const* entry = reinterpret_cast<FILE_ID_BOTH_DIR_INFO const*>(buffer.data() + at);
            std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") names.push_back(std::move(name));
            if (entry->NextEntryOffset == 0) break;
            at += entry->NextEntryOffset;
        }
    }
}

// Deletes what the open folder holds, each object opened relative to it as
// itself (a link goes as a link, a folder with what it holds); false when
// something stays.
bool empty_folder(HANDLE folder) {
    std::vector<std::wstring> names;
    bool complete = list_folder(folder, names);
    for (std::wstring const& name : names) {
        kernel_handle const object = open_in(folder, name, removal_access | FILE_LIST_DIRECTORY, share_all);
        if (!object) {
            if (!is_missing_error(GetLastError())) complete = false;
            continue;
        }
        BY_HANDLE_FILE_INFORMATION information{};
        if (!GetFileInformationByHandle(object.get(), &information)) {
            complete = false;
            continue;
        }
        bool const inner_folder = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                                  !(information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
        if (inner_folder && !empty_folder(object.get())) complete = false;
        if (!dispose_read_only_too(object.get())) complete = false;
    }
    return complete;
}

// The chain that holds the folder of `whole`, which lies below `base` or is
// the base itself (then held from the root of its path).
folder_chain chain_to_folder_of(std::wstring const& base, std::wstring const& whole, std::wstring const& parent) {
    return folder_chain(is_inside(whole, base) ? std::wstring() : base, parent);
}

}  // namespace

namespace detail {

held_handle open_base_folder(std::wstring const& path) {
    kernel_handle folder(CreateFileW(path.c_str(), held_access | SYNCHRONIZE, held_sharing, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder) {
        DWORD const code = GetLastError();
        if (is_missing_error(code)) return {};
        throw_file_error("cannot hold folder", path, code);
    }
    refuse_unless_folder(folder, path);
    return folder;
}

held_handle open_folder_in(held_handle const& folder, std::wstring const& name, std::wstring const& path) {
    kernel_handle handle = open_in(folder.get(), name, held_access, held_sharing);
    if (!handle) {
        DWORD const code = GetLastError();
        if (is_missing_error(code)) return {};
        throw_file_error("cannot hold folder", path, code);
    }
    refuse_unless_folder(handle, path);
    return handle;
}

held_handle create_folder_in(held_handle const& folder, std::wstring const& name, std::wstring const& path,
                             bool protect) {
    std::optional<protected_folder_security> security;
    try {
        if (protect) security.emplace();
    } catch (long hresult) {
        throw_file_error("cannot create folder", path, static_cast<DWORD>(hresult));
    }
    kernel_handle made = kiv::create_folder_in(folder.get(), name, security ? security->descriptor() : nullptr,
                                               held_access, held_sharing);
    if (!made) {
        DWORD const code = GetLastError();
        if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return {};
        throw_file_error("cannot create folder", path, code);
    }
    return made;
}

held_handle duplicate_folder(held_handle const& folder, std::wstring const& path) {
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), folder.get(), GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        throw_file_error("cannot hold folder", path, GetLastError());
    return kernel_handle(copy);
}

}  // namespace detail

bool object_lies_below(std::wstring const& base, void* object) {
    // With the folders above held, the final path tells where the object
    // really is; the base's own final path may differ (a redirected folder).
    std::wstring const where = normal_absolute_path(final_path(object));
    std::wstring const root_where = folder_final_path(base);
    return !where.empty() && !root_where.empty() && is_inside(root_where, where);
}

bool remove_below(std::wstring const& base, std::wstring const& path) {
    std::wstring const whole = normal_absolute_path(path);
    auto const [parent, name] = parent_and_name(whole);
    if (name.empty() || !is_inside(base, whole)) throw_link_refused("outside its folder", path);
    folder_chain const chain = chain_to_folder_of(base, whole, parent);
    HANDLE const folder = chain.held_folder(parent);
    if (!folder) return false;  // a folder on the way is missing: so is the object

    kernel_handle const object = open_in(folder, name, removal_access, share_all);
    if (!object) {
        DWORD const code = GetLastError();
        if (is_missing_error(code)) return false;
        throw_file_error("cannot open for deletion", whole, code);
    }
    if (!object_lies_below(base, object.get())) throw_link_refused("outside its folder", whole);
    if (!dispose(object.get())) throw_file_error("cannot delete", whole, GetLastError());
    return true;
}

bool remove_tree_below(std::wstring const& base, std::wstring const& folder) noexcept {
    try {
        std::wstring const whole = normal_absolute_path(folder);
        auto const [parent, name] = parent_and_name(whole);
        if (name.empty() || !is_inside(base, whole)) return false;
        folder_chain const chain = chain_to_folder_of(base, whole, parent);
        HANDLE const above = chain.held_folder(parent);
        if (!above) return true;  // nothing there
        kernel_handle const tree = open_in(above, name, removal_access | FILE_LIST_DIRECTORY, share_all);
        if (!tree) return is_missing_error(GetLastError());
        if (is_link(tree.get())) return dispose(tree.get());  // the link goes, not what it leads to
        if (!object_lies_below(base, tree.get())) return false;
        bool const emptied = empty_folder(tree.get());
        return dispose_read_only_too(tree.get()) && emptied;
    } catch (std::exception const&) {
        return false;
    }
}

bool set_read_only_in(folder_chain const& folders, std::wstring const& name, bool read_only) noexcept {
    HANDLE const folder = folders.complete() ? folders.held_folder(folders.folder()) : nullptr;
    if (!folder) return false;
    kernel_handle const object = open_in(folder, name, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, share_all);
    return object && !is_link(object.get()) && change_read_only(object.get(), read_only).has_value();
}

namespace detail {

path_probe probe_file_system(std::wstring const& path) {
    DWORD const attributes = GetFileAttributesW(path.c_str());  // of a link itself, not its target
    if (attributes == INVALID_FILE_ATTRIBUTES) return {};
    return {true, (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0};
}

std::optional<bool> owner_from_file_system(std::wstring const& path) {
    kernel_handle const object = open_as_itself(path, READ_CONTROL, share_all);
    if (!object) return std::nullopt;
    return object_owned_by_administrators(object.get());
}

}  // namespace detail

bool file_system_keeps_security() {
    static bool const keeps = !running_on_wine();
    return keeps;
}

std::optional<bool> object_owned_by_administrators(void* object) {
    if (!file_system_keeps_security()) return true;
    try {
        heap_block const descriptor = read_object_security(object, OWNER_SECURITY_INFORMATION);
        PSID owner = nullptr;
        BOOL defaulted = FALSE;
        advapi32::GetSecurityDescriptorOwner(descriptor.get(), &owner, &defaulted);
        if (!owner) return std::nullopt;
        for (well_known_sid trusted : {well_known_sid::administrators, well_known_sid::local_system,
                                       well_known_sid::trusted_installer}) {
            if (advapi32::EqualSid(owner, make_well_known_sid(trusted).get())) return true;
        }
        return false;
    } catch (long) {
        return std::nullopt;
    }
}

}  // namespace kiv
