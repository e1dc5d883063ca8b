/*
 * Deletes and copies files through handles relative to an open folder, and readies a held folder
 * for deletion together with the folders above it. take_for_removal exchanges a hold without
 * DELETE access for one with it, checking by file identity that each folder is the one its parent
 * lists under that name; remove_held_folder can then delete the first removable folders of the
 * result, starting with the innermost. Failures come back as Windows error codes or, from
 * copy_into, as the thread's last error, so cleanup saves the code before its own calls can change
 * it.
 */
#include "guarded_files/held_folder_files.h"

#include "guarded_files/link_guard.h"
#include "guarded_files/object_handle.h"
#include "winsys/file_system.h"

#include <optional>

namespace kiv {

namespace {

constexpr DWORD hold_sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool delete_by_handle(HANDLE object) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(object, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

bool is_plain_folder(HANDLE object) {
    BY_HANDLE_FILE_INFORMATION information{};
    return GetFileInformationByHandle(object, &information) &&
           (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Two identities that could not be read do not count as the same; comparing the optionals directly
// would call two empty ones equal.
bool same_identity(std::optional<file_identity> const& a, std::optional<file_identity> const& b) {
    return a && b && *a == *b;
}

// Whether the entry `name` of the open folder `parent` is the open object
// `child`.
bool holds_object(HANDLE parent, std::wstring const& name, HANDLE child) {
    // Asks for attributes only and shares everything, so that it can stand beside the handles
    // already open on the child.
    kernel_handle const entry = open_in(parent, name, FILE_READ_ATTRIBUTES, share_all);
    return entry && same_identity(handle_identity(entry.get()), handle_identity(child));
}

// The last name of a normal absolute path, and the folder that holds it
// ("D:\" for "D:\Lumenix").
std::wstring last_name(std::wstring const& path) { return path.substr(path.find_last_of(L'\\') + 1); }
std::wstring folder_of(std::wstring const& path) {
    std::size_t const cut = path.find_last_of(L'\\');
    // Cutting "D:\Lumenix" at its last backslash leaves "D:", which means the drive's current
    // folder, so the backslash is put back. "D:\" itself comes out unchanged.
    std::wstring const folder = path.substr(0, cut);
    return folder.size() == 2 && folder[1] == L':' ? folder + L'\\' : folder;
}

bool equal_paths(std::wstring const& a, std::wstring const& b) {
    return !a.empty() && !b.empty() && is_inside(a, b) && is_inside(b, a);
}

}  // namespace

DWORD remove_in(HANDLE folder, std::wstring const& name) {
    kernel_handle const object = open_in(folder, name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, share_all);
    if (!object) {
        DWORD const code = GetLastError();
        return is_missing_error(code) ? 0 : code;
    }
    FILE_BASIC_INFO basic{};
    bool const read_only = GetFileInformationByHandleEx(object.get(), FileBasicInfo, &basic, sizeof basic) &&
                           (basic.FileAttributes & FILE_ATTRIBUTE_READONLY);
    if (read_only) {
        FILE_BASIC_INFO cleared{};  // times of 0 stay as they are
        cleared.FileAttributes = basic.FileAttributes & ~DWORD{FILE_ATTRIBUTE_READONLY};
        if (cleared.FileAttributes == 0) cleared.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        SetFileInformationByHandle(object.get(), FileBasicInfo, &cleared, sizeof cleared);
    }
    if (delete_by_handle(object.get())) return 0;
    DWORD const code = GetLastError();
    // A file that stays, such as a running program's image, gets its read-only attribute back.
    if (read_only) {
        FILE_BASIC_INFO restored{};
        restored.FileAttributes = basic.FileAttributes;
        SetFileInformationByHandle(object.get(), FileBasicInfo, &restored, sizeof restored);
    }
    return code;
}

DWORD remove_held_folder(HANDLE folder) { return delete_by_handle(folder) ? 0 : GetLastError(); }

bool copy_into(HANDLE source, HANDLE folder, std::wstring const& name) {
    // DELETE access lets a failed copy be removed by this same handle, without looking up its name
    // again.
    kernel_handle const target = create_file_in(folder, name, GENERIC_WRITE | DELETE);
    if (!target) return false;
    LARGE_INTEGER const start{};
    bool copied = SetFilePointerEx(source, start, nullptr, FILE_BEGIN) != 0;
    std::vector<char> buffer(64 * 1024);
    while (copied) {
        DWORD read = 0;
        if (!ReadFile(source, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) {
            copied = false;
        } else if (read == 0) {
            break;
        } else {
            DWORD written = 0;
            copied = WriteFile(target.get(), buffer.data(), read, &written, nullptr) && written == read;
        }
    }
    copied = copied && FlushFileBuffers(target.get());
    if (!copied) {
        DWORD const code = GetLastError();
        delete_by_handle(target.get());
        SetLastError(code);
    }
    return copied;
}

removal_chain take_for_removal(kernel_handle& held, std::vector<std::wstring> const& folders) {
    removal_chain chain;
    if (!held) return chain;
    std::wstring const own = normal_absolute_path(final_path(held.get()));
    // When the held folder's final path is not the one listed first, nothing is taken for removal:
    // the hold goes back unchanged, with removable 0.
    if (folders.empty() || !equal_paths(own, normal_absolute_path(folders.front()))) {
        chain.folders.push_back(std::move(held));
        return chain;
    }
    // The folders above, while the held one keeps them from being renamed.
    std::vector<kernel_handle> above;
    std::wstring below_path = own;
    HANDLE below = held.get();
    for (std::size_t i = 1; i < folders.size(); ++i) {
        std::wstring const path = normal_absolute_path(folders[i]);
        // Each path must be the direct parent of the one before: above "D:\A\B" only "D:\A" will
        // do. A root is its own folder_of, so the second test stops there.
        if (!equal_paths(path, folder_of(below_path)) || equal_paths(path, folder_of(path))) break;  // never a root
        kernel_handle folder = open_as_itself(path, DELETE | FILE_READ_ATTRIBUTES, hold_sharing);
        if (!folder || !is_plain_folder(folder.get()) || !holds_object(folder.get(), last_name(below_path), below))
            break;
        above.push_back(std::move(folder));
        below = above.back().get();
        below_path = path;
    }
    // The parent in which the held folder is opened again.
    kernel_handle own_parent;
    HANDLE parent = above.empty() ? nullptr : above.front().get();
    if (!parent) {
        own_parent = open_as_itself(folder_of(own), FILE_READ_ATTRIBUTES, hold_sharing);
        if (own_parent && is_plain_folder(own_parent.get()) && holds_object(own_parent.get(), last_name(own), held.get()))
            parent = own_parent.get();
    }
    if (!parent) {
        chain.folders.push_back(std::move(held));
        return chain;
    }
    // Read before the hold is closed: between closing and opening again the name could come to
    // mean another folder, and only this identity shows whether it did.
    std::optional<file_identity> const identity = handle_identity(held.get());
    held.reset();
    kernel_handle again = open_in(parent, last_name(own), DELETE | FILE_READ_ATTRIBUTES | READ_CONTROL, hold_sharing);
    if (again && same_identity(handle_identity(again.get()), identity)) {
        chain.folders.push_back(std::move(again));
        // Innermost first, because a folder can be deleted only once the one inside it is gone.
        for (kernel_handle& folder : above) chain.folders.push_back(std::move(folder));
        chain.removable = chain.folders.size();
        return chain;
    }
    // Someone else holds it without delete sharing: held again as before.
    again = open_in(parent, last_name(own), FILE_READ_ATTRIBUTES | READ_CONTROL, hold_sharing);
    // When this open fails too, or finds another folder, the chain goes back empty and the hold is
    // lost.
    if (again && same_identity(handle_identity(again.get()), identity)) chain.folders.push_back(std::move(again));
    return chain;
}

}  // namespace kiv
