#include "guarded_files/object_handle.h"

#include "winsys/advapi32.h"
#include "winsys/hresult.h"
#include "guarded_files/link_guard.h"

#include <winternl.h>

#include <cstddef>
#include <filesystem>
#include <system_error>
#include <cstring>
#include <vector>

namespace kiv {

void throw_file_error(char const* what, std::wstring const& path, DWORD code) {
    throw std::filesystem::filesystem_error(what, std::filesystem::path(path),
                                            std::error_code(static_cast<int>(code), std::system_category()));
}

kernel_handle open_as_itself(std::wstring const& path, DWORD access, DWORD sharing) {
    return kernel_handle(CreateFileW(path.c_str(), access | SYNCHRONIZE, sharing, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

namespace {

// From ntdll, which every process has loaded: no import of its own.
template <class Function>
Function ntdll_function(char const* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
}

// The native name of a fully qualified path: "\??\C:\..." or
// "\??\UNC\server\share\...". Empty for anything else.
std::wstring native_name(std::wstring const& path) {
    std::wstring const normal = normal_absolute_path(path);
    if (normal.size() >= 3 && normal[1] == L':') return L"\\??\\" + normal;
    if (normal.starts_with(L"\\\\")) return L"\\??\\UNC\\" + normal.substr(2);
    return {};
}

}  // namespace

namespace {

using nt_status_to_error = ULONG(NTAPI*)(NTSTATUS);

// Sets the thread's last error from an NTSTATUS; false for a failure.
bool nt_succeeded(NTSTATUS status) {
    if (status >= 0) return true;
    static auto const to_error = ntdll_function<nt_status_to_error>("RtlNtStatusToDosError");
    SetLastError(to_error ? to_error(status) : ERROR_GEN_FAILURE);
    return false;
}

// NtCreateFile: `name` relative to `folder`, or a native name without a
// folder; `disposition` FILE_CREATE unless given. `created`, when given,
// tells whether the object was made by this call.
kernel_handle create_new_object(HANDLE folder, std::wstring name, PSECURITY_DESCRIPTOR security, DWORD access,
                                DWORD sharing, ULONG options, ULONG disposition = 0x2, bool* created = nullptr,
                                ULONG attributes = FILE_ATTRIBUTE_NORMAL) {
    using create_file = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER,
                                         ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
    static create_file const nt_create_file = ntdll_function<create_file>("NtCreateFile");
    if (!nt_create_file || name.empty() || name.size() * sizeof(wchar_t) > 0xFFFE) {
        SetLastError(ERROR_INVALID_NAME);
        return {};
    }
    UNICODE_STRING text{static_cast<USHORT>(name.size() * sizeof(wchar_t)),
                        static_cast<USHORT>(name.size() * sizeof(wchar_t)), name.data()};
    OBJECT_ATTRIBUTES object{sizeof(OBJECT_ATTRIBUTES), folder, &text, OBJ_CASE_INSENSITIVE, security, nullptr};
    IO_STATUS_BLOCK io{};
    constexpr ULONG synchronous = 0x20;  // FILE_SYNCHRONOUS_IO_NONALERT
    HANDLE handle = nullptr;
    if (!nt_succeeded(nt_create_file(&handle, access | SYNCHRONIZE, &object, &io, nullptr, attributes, sharing,
                                     disposition, options | synchronous, nullptr, 0)))
        return {};
    constexpr ULONG_PTR file_created = 2;  // FILE_CREATED
    if (created) *created = io.Information == file_created;
    return kernel_handle(handle);
}

bool is_plain_name(std::wstring const& name) {
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"\\/:") == std::wstring::npos;
}

// create_new_object for one plain name in a held folder: never a path,
// never without the folder (which would make the name a native path).
kernel_handle create_in(HANDLE folder, std::wstring const& name, PSECURITY_DESCRIPTOR security, DWORD access,
                        DWORD sharing, ULONG options, ULONG disposition = 0x2, bool* created = nullptr,
                        ULONG attributes = FILE_ATTRIBUTE_NORMAL) {
    if (!folder || !is_plain_name(name)) {
        SetLastError(ERROR_INVALID_NAME);
        return {};
    }
    return create_new_object(folder, name, security, access, sharing, options, disposition, created, attributes);
}

}  // namespace

kernel_handle create_folder_as_itself(std::wstring const& path, PSECURITY_DESCRIPTOR security, DWORD access,
                                      DWORD sharing) {
    constexpr ULONG as_folder = 0x1;  // FILE_DIRECTORY_FILE
    return create_new_object(nullptr, native_name(path), security, access, sharing, as_folder);
}

kernel_handle create_folder_in(HANDLE folder, std::wstring const& name, PSECURITY_DESCRIPTOR security, DWORD access,
                               DWORD sharing) {
    constexpr ULONG as_folder = 0x1;  // FILE_DIRECTORY_FILE
    return create_in(folder, name, security, access, sharing, as_folder);
}

kernel_handle create_file_in(HANDLE folder, std::wstring const& name, DWORD access) {
    constexpr ULONG as_file = 0x40;  // FILE_NON_DIRECTORY_FILE
    return create_in(folder, name, nullptr, access, 0, as_file);
}

kernel_handle open_in(HANDLE folder, std::wstring const& name, DWORD access, DWORD sharing) {
    constexpr ULONG as_itself = 0x00200000;     // FILE_OPEN_REPARSE_POINT
    constexpr ULONG file_or_folder = 0x4000;    // FILE_OPEN_FOR_BACKUP_INTENT, as FILE_FLAG_BACKUP_SEMANTICS
    constexpr ULONG open_existing = 0x1;        // FILE_OPEN
    return create_in(folder, name, nullptr, access, sharing, as_itself | file_or_folder, open_existing);
}

kernel_handle open_file_in(HANDLE folder, std::wstring const& name, DWORD access, DWORD sharing, bool& created) {
    constexpr ULONG as_file = 0x40;               // FILE_NON_DIRECTORY_FILE
    constexpr ULONG as_itself = 0x00200000;       // FILE_OPEN_REPARSE_POINT
    constexpr ULONG open_or_create = 0x3;         // FILE_OPEN_IF
    return create_in(folder, name, nullptr, access, sharing, as_file | as_itself, open_or_create, &created);
}

kernel_handle open_lock_file_in(HANDLE folder, std::wstring const& name, PSECURITY_DESCRIPTOR security) {
    constexpr ULONG as_file = 0x40;               // FILE_NON_DIRECTORY_FILE
    constexpr ULONG delete_on_close = 0x1000;     // FILE_DELETE_ON_CLOSE
    constexpr ULONG as_itself = 0x00200000;       // FILE_OPEN_REPARSE_POINT
    constexpr ULONG open_or_create = 0x3;         // FILE_OPEN_IF
    return create_in(folder, name, security, DELETE, 0, as_file | delete_on_close | as_itself, open_or_create);
}

kernel_handle create_temporary_file_in(HANDLE folder, std::wstring const& name) {
    constexpr ULONG as_file = 0x40;               // FILE_NON_DIRECTORY_FILE
    constexpr ULONG delete_on_close = 0x1000;     // FILE_DELETE_ON_CLOSE
    return create_in(folder, name, nullptr, GENERIC_READ | GENERIC_WRITE | DELETE, 0, as_file | delete_on_close, 0x2,
                     nullptr, FILE_ATTRIBUTE_TEMPORARY);
}

bool rename_into(HANDLE object, HANDLE folder, std::wstring const& name, bool replace) {
    using set_information = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, ULONG);
    static auto const nt_set_information = ntdll_function<set_information>("NtSetInformationFile");
    std::wstring const& target = name;
    if (!nt_set_information || !folder || !is_plain_name(name)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    // FILE_RENAME_INFORMATION: the name after its length.
    std::size_t const name_bytes = target.size() * sizeof(wchar_t);
    std::vector<std::byte> buffer(offsetof(FILE_RENAME_INFO, FileName) + name_bytes + sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = folder;
    info->FileNameLength = static_cast<DWORD>(name_bytes);
    std::memcpy(info->FileName, target.data(), name_bytes);
    IO_STATUS_BLOCK io{};
    constexpr ULONG file_rename_information = 10;
    return nt_succeeded(nt_set_information(object, &io, info, static_cast<ULONG>(buffer.size()), file_rename_information));
}

bool is_link(HANDLE object) {
    BY_HANDLE_FILE_INFORMATION information{};
    return !GetFileInformationByHandle(object, &information) ||
           (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::wstring final_path(HANDLE object) {
    std::wstring text(MAX_PATH, L'\0');
    for (;;) {
        DWORD const n = GetFinalPathNameByHandleW(object, text.data(), static_cast<DWORD>(text.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return {};
        if (n < text.size()) {
            text.resize(n);
            return text;
        }
        text.resize(n + 1);
    }
}

std::wstring folder_final_path(std::wstring const& folder) {
    kernel_handle const handle =
        open_as_itself(folder, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (!handle) return {};
    // Without the "\\?\" prefix that the system puts before it.
    return normal_absolute_path(final_path(handle.get()));
}

heap_block read_object_security(HANDLE object, SECURITY_INFORMATION what) {
    DWORD needed = 0;
    try {
        advapi32::GetKernelObjectSecurity(object, what, nullptr, 0, &needed);
    } catch (long hresult) {
        if (hresult != hresult_from_win32(ERROR_INSUFFICIENT_BUFFER)) throw;
    }
    heap_block descriptor(needed);
    advapi32::GetKernelObjectSecurity(object, what, descriptor.get(), needed, &needed);
    return descriptor;
}

}  // namespace kiv
