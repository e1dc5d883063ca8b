#include "winsys/file_status.h"

#include "winsys/file_system.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <vector>

namespace kiv {

namespace {

std::string native(std::wstring const& path) { return native_path(path).native(); }

}  // namespace

path_kind path_status(std::wstring const& path, std::error_code& error) noexcept {
    error.clear();
    struct stat info {};
    if (::stat(native(path).c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? path_kind::folder : path_kind::file;
    if (errno != ENOENT && errno != ENOTDIR) error.assign(errno, std::generic_category());
    return path_kind::missing;
}

// Without Windows, "read-only" is a file without its owner's write permission.
void clear_read_only(std::wstring const& path) noexcept {
    std::string const name = native(path);
    struct stat info {};
    if (::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode) && !(info.st_mode & S_IWUSR))
        ::chmod(name.c_str(), (info.st_mode & 07777) | S_IWUSR);
}

void create_folder_tree(std::wstring const& path) {
    std::vector<std::filesystem::path> missing;
    std::filesystem::path folder = native_path(path);
    if (!folder.has_filename()) folder = folder.parent_path();
    struct stat info {};
    while (!folder.empty() && ::stat(folder.c_str(), &info) != 0) {
        missing.push_back(folder);
        std::filesystem::path parent = folder.parent_path();
        if (parent == folder) break;
        folder = std::move(parent);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0777) == 0) continue;
        int const code = errno;
        if (code == EEXIST && ::stat(it->c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
        throw std::filesystem::filesystem_error("cannot create folder", *it,
                                                std::error_code(code, std::generic_category()));
    }
}

}  // namespace kiv
