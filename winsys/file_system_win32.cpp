/*
 * Answers questions about paths and files through Win32, where a path is already a wide string and
 * needs no conversion. Calls that fill a caller's buffer go through sized_query, which yields an
 * empty string on failure. File identities come from an open handle, so query_file_identity opens
 * the path first and hands over to handle_identity.
 */
#include "winsys/file_system.h"

#include "winsys/kernel_handle.h"

#include <windows.h>
#include <shlwapi.h>

namespace kiv {

namespace {

// Calls `query(buffer, size)` until the buffer is large enough; the query
// returns the length without the terminating null, or the size it needs.
template <class Query>
std::wstring sized_query(Query query) {
    std::wstring text(MAX_PATH + 1, L'\0');
    for (;;) {
        DWORD n = query(text.data(), static_cast<DWORD>(text.size()));
        if (n == 0) return {};
        // The length of a result that fits leaves out the null, so it is below the buffer's size;
        // a size that is asked for is not. With 261 characters, a path of 300 first returns 301,
        // the buffer grows to that, and the next call returns 300.
        if (n < text.size()) {
            text.resize(n);
            return text;
        }
        text.resize(n);
    }
}

using get_temp_path2_fn = DWORD(WINAPI*)(DWORD, LPWSTR);

// GetTempPath2W exists from Windows 11 and recent updates of Windows 10 on.
get_temp_path2_fn get_temp_path2() {
    // Looked up once; null where the system lacks the function.
    static const auto fn = [] {
        FARPROC proc = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTempPath2W");
        return reinterpret_cast<get_temp_path2_fn>(reinterpret_cast<void (*)()>(proc));
    }();
    return fn;
}

}  // namespace

std::filesystem::path native_path(std::wstring const& path) { return path; }

std::wstring wide_path(std::filesystem::path const& path) { return path.native(); }

std::optional<file_identity> query_file_identity(std::wstring const& path) {
    CREATEFILE2_EXTENDED_PARAMETERS params{};
    params.dwSize = sizeof params;
    params.dwFileFlags = FILE_FLAG_BACKUP_SEMANTICS;  // folders too
    // Links are followed, so the identity is the target's. Asking only for attributes and sharing
    // everything lets the open succeed while others use the file.
    kernel_handle file(CreateFile2(path.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   OPEN_EXISTING, &params));
    if (!file) return std::nullopt;
    return handle_identity(file.get());
}

std::optional<file_identity> handle_identity(void* object) {
    // The 128-bit identity where the system has it.
    FILE_ID_INFO id;
    if (GetFileInformationByHandleEx(object, FileIdInfo, &id, sizeof id)) {
        file_identity identity{id.VolumeSerialNumber, 0, 0};
        static_assert(sizeof id.FileId.Identifier == 2 * sizeof(std::uint64_t));
        // The identifier's bytes run from the lowest up, so bytes 8 to 15 are the high half.
        memcpy(&identity.high, id.FileId.Identifier + 8, 8);
        memcpy(&identity.low, id.FileId.Identifier, 8);
        return identity;
    }
    // Older file systems and systems: the 64-bit file index.
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(object, &info)) return std::nullopt;
    // The high part is widened first, as a 32-bit value cannot be shifted by 32: high 1 and low 2
    // give 0x100000002.
    return file_identity{info.dwVolumeSerialNumber, 0,
                         (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

std::wstring full_path_name(std::wstring const& path) {
    if (path.empty()) return {};
    return sized_query([&](wchar_t* buffer, DWORD size) {
        return GetFullPathNameW(path.c_str(), size, buffer, nullptr);
    });
}

bool equal_ignoring_case(std::wstring const& a, std::wstring const& b) {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return StrIsIntlEqualW(FALSE, a.c_str(), b.c_str(), static_cast<int>(a.size())) != FALSE;
}

std::wstring temp_folder(std::error_code& ec) {
    ec.clear();
    auto fn = get_temp_path2();
    std::wstring folder = sized_query([&](wchar_t* buffer, DWORD size) {
        return fn ? fn(size, buffer) : GetTempPathW(size, buffer);
    });
    if (folder.empty()) {
        DWORD error = GetLastError();
        // Zero would read as success, so a path error takes its place.
        ec.assign(static_cast<int>(error ? error : ERROR_PATH_NOT_FOUND), std::system_category());
        return {};
    }
    DWORD attributes = GetFileAttributesW(folder.c_str());
    // The failure value has every bit set, so the directory bit alone would not reveal it.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ec = std::make_error_code(std::errc::not_a_directory);
        return {};
    }
    return folder;
}

}  // namespace kiv
