#include "guarded_files/restart_removal.h"

#include "winsys/file_system.h"
#include "guarded_files/folder_rights.h"
#include "winsys/kernel_handle.h"
#include "guarded_files/link_guard.h"
#include "guarded_files/object_handle.h"
#include "guarded_files/protected_folder.h"

#include <windows.h>

#include <cstring>
#include <optional>
#include <cwchar>
#include <filesystem>
#include <vector>

namespace kiv {

namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr int folder_name_attempts = 16;

removal_report failure(DWORD code) { return {removal_result::failed, code}; }

// The root of the volume that holds `path` ("C:\"); empty when unknown.
std::wstring volume_root_of(std::wstring const& path) {
    std::vector<wchar_t> root(path.size() + 2);
    if (!GetVolumePathNameW(path.c_str(), root.data(), static_cast<DWORD>(root.size()))) return {};
    return root.data();
}

// A name that nobody is likely to have taken; one taken costs another try.
std::wstring fresh_suffix(int attempt) {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    wchar_t text[32];
    std::swprintf(text, std::size(text), L"%08lx%08lx%02x", GetCurrentProcessId(), counter.LowPart, attempt);
    return text;
}

// The root of a normal absolute path as written: "C:\" or "\\server\share\".
std::wstring path_root(std::wstring const& path) {
    if (path.size() >= 3 && path[1] == L':') return path.substr(0, 3);
    std::size_t const share_end = path.starts_with(L"\\\\") ? path.find(L'\\', path.find(L'\\', 2) + 1) : 0;
    return share_end && share_end != std::wstring::npos ? path.substr(0, share_end + 1) : path;
}

// Whether no folder from the root of `folder`'s path down to `folder` can be
// renamed or replaced by anyone but the administrators, and `folder` itself
// keeps `last` from them. A volume mounted in a folder counts from the drive
// it is mounted on.
bool way_is_kept(std::wstring const& folder, guarded_rights last) {
    std::wstring const whole = normal_absolute_path(folder);
    if (whole.empty()) return false;
    std::wstring const root = path_root(whole);
    std::vector<std::wstring> way{root};
    for (std::wstring& element : guarded_elements(root, whole)) way.push_back(std::move(element));
    for (std::size_t i = 0; i < way.size(); ++i)
        if (!folder_kept_by_administrators(way[i], i + 1 == way.size() ? last : guarded_rights::names)) return false;
    return true;
}

std::wstring native_target(std::wstring const& path) {
    if (path.starts_with(L"\\\\")) return L"\\??\\UNC\\" + path.substr(2);
    return L"\\??\\" + path;
}

void delete_by_handle(HANDLE object) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    SetFileInformationByHandle(object, FileDispositionInfo, &disposition, sizeof disposition);
}

// Renames the open file, by its handle, into a fresh protected folder at the
// root of its volume and schedules that name and the folder. The root (and
// every folder above it, for a volume mounted in a folder) lets nobody else
// rename or delete what is in it, and the folder lets nobody
// else add, rename or delete anything, so that the names scheduled lead to
// the same file at the restart. The folder is held, without delete sharing,
// until the names are scheduled.
removal_report move_aside(HANDLE object, std::wstring const& whole) {
    std::wstring const where = normal_absolute_path(final_path(object));
    std::wstring const root = where.empty() ? std::wstring() : volume_root_of(where);
    if (root.empty()) return failure(ERROR_INVALID_NAME);
    if (!way_is_kept(root, guarded_rights::names)) return failure(ERROR_ACCESS_DENIED);

    std::optional<protected_folder_security> security;
    try {
        security.emplace();
    } catch (long hresult) {
        return failure(static_cast<DWORD>(hresult));
    }
    kernel_handle folder;
    std::wstring folder_path;
    for (int attempt = 0; attempt < folder_name_attempts && !folder; ++attempt) {
        folder_path = restart_folder_path(root, fresh_suffix(attempt));
        folder = create_folder_as_itself(folder_path, security->descriptor(), DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE);
        if (!folder && GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (!folder) return failure(GetLastError());
    // A volume that keeps no rights (FAT) would leave it open to everybody.
    if (!folder_kept_by_administrators(folder.get(), folder_path, guarded_rights::contents)) {
        delete_by_handle(folder.get());
        return failure(ERROR_ACCESS_DENIED);
    }

    std::wstring const name = whole.substr(whole.find_last_of(L'\\') + 1);
    std::wstring const target = native_target(folder_path + L'\\' + name);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    auto* const rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, target.data(), rename->FileNameLength);
    if (!SetFileInformationByHandle(object, FileRenameInfo, rename, static_cast<DWORD>(buffer.size()))) {
        DWORD const code = GetLastError();
        delete_by_handle(folder.get());
        return failure(code);
    }
    for (std::wstring const& scheduled : restart_removals(folder_path, name))
        if (!MoveFileExW(scheduled.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return failure(GetLastError());
    return {removal_result::at_restart, 0};
}

// A file that cannot be renamed is scheduled where it lies, only when no
// folder on its way can be renamed or replaced by anyone else and its own
// folder lets nobody else put something at its name.
removal_report schedule_in_place(std::wstring const& whole) {
    if (!way_is_kept(whole.substr(0, whole.find_last_of(L'\\')), guarded_rights::contents))
        return failure(ERROR_ACCESS_DENIED);
    if (!MoveFileExW(whole.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return failure(GetLastError());
    return {removal_result::at_restart, 0};
}

// Clears a read-only attribute on the handle; the attributes to put back
// when the file stays, none when there is nothing to put back.
std::optional<DWORD> clear_read_only(HANDLE object) {
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(object, FileBasicInfo, &basic, sizeof basic) ||
        !(basic.FileAttributes & FILE_ATTRIBUTE_READONLY))
        return std::nullopt;
    DWORD const original = basic.FileAttributes;
    FILE_BASIC_INFO cleared{};  // times of 0 stay as they are
    cleared.FileAttributes = original & ~DWORD{FILE_ATTRIBUTE_READONLY};
    if (cleared.FileAttributes == 0) cleared.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(object, FileBasicInfo, &cleared, sizeof cleared)) return std::nullopt;
    return original;
}

void restore_attributes(HANDLE object, DWORD attributes) {
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = attributes;
    SetFileInformationByHandle(object, FileBasicInfo, &basic, sizeof basic);
}

}  // namespace

removal_report remove_or_schedule(std::wstring const& base, std::wstring const& path) {
    std::wstring const whole = normal_absolute_path(path);
    auto const [parent, name] = parent_and_name(whole);
    if (name.empty() || !is_inside(base, whole) || is_inside(whole, base)) return failure(error_link_refused);
    try {
        folder_chain const chain(base, parent);
        // A folder on the way that is missing: so is the file, which is
        // never looked for by its path instead.
        HANDLE const folder = chain.held_folder(parent);
        if (!folder) return {removal_result::missing, 0};
        kernel_handle const object = open_in(folder, name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, share_all);
        if (!object) {
            DWORD const code = GetLastError();
            switch (next_after_failed_removal(removal_stage::opening, code)) {
            case after_failed_removal::gone: return {removal_result::missing, 0};
            case after_failed_removal::schedule_in_place: return schedule_in_place(whole);
            default: return failure(code);
            }
        }
        // The folders above are held: the final path tells where the file is.
        if (!object_lies_below(base, object.get())) return failure(error_link_refused);

        std::optional<DWORD> const read_only = clear_read_only(object.get());
        FILE_DISPOSITION_INFO disposition{TRUE};
        if (SetFileInformationByHandle(object.get(), FileDispositionInfo, &disposition, sizeof disposition))
            return {removal_result::removed, 0};
        DWORD const code = GetLastError();
        removal_report const report =
            next_after_failed_removal(removal_stage::deleting, code) == after_failed_removal::move_aside
                ? move_aside(object.get(), whole)
                : failure(code);
        if (report.result == removal_result::failed && read_only) restore_attributes(object.get(), *read_only);
        return report;
    } catch (std::filesystem::filesystem_error const& e) {
        return failure(static_cast<DWORD>(e.code().value()));
    }
}

}  // namespace kiv
