/*
 * Opens and creates file-system objects without following a link at the end of the path, and reads
 * back what a handle refers to: whether it is a link, its final path, its security. The opening
 * functions leave their error in the thread's last error, also where the native interface is used.
 * Working on a handle keeps the answers tied to one object even if the path is renamed meanwhile.
 */
#include "winsys/object_handle.h"

#include "winsys/advapi32.h"
#include "winsys/hresult.h"
#include "winsys/link_guard.h"

#include <winternl.h>

namespace kiv {

kernel_handle open_as_itself(std::wstring const& path, DWORD access, DWORD sharing) {
    // Backup semantics are needed to open folders, and the reparse-point flag opens a link and not
    // its target. A failed open gives INVALID_HANDLE_VALUE, which kernel_handle counts as no
    // handle.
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
    // The two leading backslashes go, as the prefix brings its own.
    if (normal.starts_with(L"\\\\")) return L"\\??\\UNC\\" + normal.substr(2);
    return {};
}

}  // namespace

kernel_handle create_folder_as_itself(std::wstring const& path, PSECURITY_DESCRIPTOR security, DWORD access,
                                      DWORD sharing) {
    using create_file = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER,
                                         ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
    using status_to_error = ULONG(NTAPI*)(NTSTATUS);
    static create_file const nt_create_file = ntdll_function<create_file>("NtCreateFile");
    static status_to_error const to_error = ntdll_function<status_to_error>("RtlNtStatusToDosError");
    std::wstring name = native_name(path);
    // UNICODE_STRING keeps its length in bytes in 16 bits, so 0xFFFE bytes, or 32767 characters,
    // is the most it can take.
    if (!nt_create_file || !to_error || name.empty() || name.size() * sizeof(wchar_t) > 0xFFFE) {
        SetLastError(ERROR_INVALID_NAME);
        return {};
    }
    UNICODE_STRING text{static_cast<USHORT>(name.size() * sizeof(wchar_t)),
                        static_cast<USHORT>(name.size() * sizeof(wchar_t)), name.data()};
    OBJECT_ATTRIBUTES attributes{sizeof(OBJECT_ATTRIBUTES), nullptr, &text, OBJ_CASE_INSENSITIVE, security, nullptr};
    IO_STATUS_BLOCK io{};
    // Fails when the name exists, so a returned handle is to a folder made by this call; creating
    // and opening are one step.
    constexpr ULONG create_only = 0x2;                   // FILE_CREATE
    constexpr ULONG as_folder = 0x1;                     // FILE_DIRECTORY_FILE
    // Synchronous handles require SYNCHRONIZE, which is added to the access below.
    constexpr ULONG synchronous = 0x20;                  // FILE_SYNCHRONOUS_IO_NONALERT
    HANDLE handle = nullptr;
    NTSTATUS const status =
        nt_create_file(&handle, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, sharing,
                       create_only, as_folder | synchronous, nullptr, 0);
    if (status < 0) {
        SetLastError(to_error(status));
        return {};
    }
    return kernel_handle(handle);
}

bool is_link(HANDLE object) {
    BY_HANDLE_FILE_INFORMATION information{};
    // An object whose attributes cannot be read counts as a link.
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
        // Here n is the size needed; one more character keeps the next result below the buffer's
        // size.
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
        // The first call has no room and only fetches the size, so the insufficient-buffer error
        // is expected; any other goes to the caller.
        advapi32::GetKernelObjectSecurity(object, what, nullptr, 0, &needed);
    } catch (long hresult) {
        if (hresult != hresult_from_win32(ERROR_INSUFFICIENT_BUFFER)) throw;
    }
    heap_block descriptor(needed);
    advapi32::GetKernelObjectSecurity(object, what, descriptor.get(), needed, &needed);
    return descriptor;
}

}  // namespace kiv
