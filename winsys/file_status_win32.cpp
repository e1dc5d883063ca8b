#include "winsys/file_status.h"

#include <windows.h>

#include <filesystem>
#include <vector>

namespace kiv {

path_kind path_status(std::wstring const& path, std::error_code& error) noexcept {
    error.clear();
    DWORD const attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? path_kind::folder : path_kind::file;
    DWORD const code = GetLastError();
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND &&
        code != ERROR_INVALID_NAME && code != ERROR_BAD_NETPATH)
        error.assign(static_cast<int>(code), std::system_category());
    return path_kind::missing;
}

void clear_read_only(std::wstring const& path) noexcept {
    DWORD const attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
}

void create_folder_tree(std::wstring const& path) {
    // Collect the missing folders from the bottom up, then create them from
    // the top down, so that the error is the one of the folder that failed.
    std::vector<std::filesystem::path> missing;
    std::filesystem::path folder(path);
    if (!folder.has_filename()) folder = folder.parent_path();
    while (!folder.empty() && GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
        missing.push_back(folder);
        std::filesystem::path parent = folder.parent_path();
        if (parent == folder) break;
        folder = std::move(parent);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (CreateDirectoryW(it->c_str(), nullptr)) continue;
        DWORD const code = GetLastError();
        DWORD const attributes = GetFileAttributesW(it->c_str());
        if (code == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;  // made by someone else meanwhile
        throw std::filesystem::filesystem_error(
            "cannot create folder", *it, std::error_code(static_cast<int>(code), std::system_category()));
    }
}

}  // namespace kiv
