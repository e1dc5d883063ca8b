#include "guarded_files/protected_folder.h"

#include "winsys/file_system.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace kiv {

// Without Windows: writable by its owner only, whatever the umask.
void create_protected_folder(std::wstring const& path) {
    std::filesystem::path const folder = native_path(path);
    if (::mkdir(folder.c_str(), 0755) != 0 || ::chmod(folder.c_str(), 0755) != 0)
        throw std::filesystem::filesystem_error("cannot create protected folder", folder,
                                                std::error_code(errno, std::generic_category()));
}

}  // namespace kiv
