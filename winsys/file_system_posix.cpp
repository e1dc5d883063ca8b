#include "winsys/file_system.h"

#include <sys/stat.h>

#include <filesystem>
#include <locale>

namespace fs = std::filesystem;

namespace kiv {

bool set_file_attributes(std::wstring const& path, std::uint32_t attributes) {
    std::error_code ec;
    auto write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if (attributes & attribute_read_only)
        fs::permissions(path, write, fs::perm_options::remove, ec);
    else
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
    return !ec;
}

bool copy_new_file(std::wstring const& source, std::wstring const& target) {
    std::error_code ec;
    return fs::copy_file(source, target, fs::copy_options::none, ec) && !ec;
}

bool move_file(std::wstring const& source, std::wstring const& target) {
    std::error_code ec;
    fs::rename(source, target, ec);
    if (ec != std::errc::cross_device_link) return !ec;
    // Another file system: copy, then remove the source.
    if (!fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec) || ec) {
        fs::remove(target, ec);
        return false;
    }
    return fs::remove(source, ec) && !ec;
}

std::optional<file_identity> query_file_identity(std::wstring const& path) {
    struct stat info;
    if (::stat(fs::path(path).c_str(), &info) != 0) return std::nullopt;
    return file_identity{static_cast<std::uint64_t>(info.st_dev), 0,
                         static_cast<std::uint64_t>(info.st_ino)};
}

std::wstring full_path_name(std::wstring const& path) {
    std::error_code ec;
    auto full = fs::absolute(path, ec);
    return ec ? std::wstring() : full.wstring();
}

bool equal_ignoring_case(std::wstring const& a, std::wstring const& b) {
    if (a.size() != b.size()) return false;
    auto const& ctype = std::use_facet<std::ctype<wchar_t>>(std::locale());
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ctype.tolower(a[i]) != ctype.tolower(b[i])) return false;
    return true;
}

std::wstring temp_folder(std::error_code& ec) {
    auto folder = fs::temp_directory_path(ec);
    return ec ? std::wstring() : folder.wstring();
}

}  // namespace kiv
