// Without Windows there are no handles to hold and no owners to trust: the
// checks run on the paths (symbolic links stand for reparse points), so that
// the decisions can be tested on this machine.
#include "guarded_files/link_guard.h"

#include "winsys/file_system.h"

#include <sys/stat.h>

namespace kiv {

namespace fs = std::filesystem;

struct folder_chain::held {};

folder_chain::folder_chain(std::wstring const& base, std::wstring const& folder) {
    if (std::wstring const link = first_link_on_way(base, folder); !link.empty())
        throw_link_refused("link on the way", link);
}

folder_chain::~folder_chain() = default;
folder_chain::folder_chain(folder_chain&&) noexcept = default;
folder_chain& folder_chain::operator=(folder_chain&&) noexcept = default;

bool remove_below(std::wstring const& base, std::wstring const& path) {
    std::wstring const whole = normal_absolute_path(path);
    if (whole.empty() || !is_inside(base, whole)) throw_link_refused("outside its folder", path);
    folder_chain const chain(base, wide_path(native_path(whole).parent_path()));
    std::error_code ec;
    bool const removed = fs::remove(native_path(whole), ec);  // a link goes as a link
    if (ec) throw fs::filesystem_error("cannot delete", native_path(whole), ec);
    return removed;
}

bool remove_tree_below(std::wstring const& base, std::wstring const& folder) noexcept {
    try {
        folder_chain const chain(base, folder);
        std::error_code ec;
        fs::remove_all(native_path(folder), ec);  // does not follow links inside
        return !ec;
    } catch (std::exception const&) {
        return false;
    }
}

namespace detail {

path_probe probe_file_system(std::wstring const& path) {
    struct stat status {};
    if (lstat(native_path(path).c_str(), &status) != 0) return {};
    return {true, S_ISLNK(status.st_mode)};
}

std::optional<bool> owner_from_file_system(std::wstring const& path) {
    struct stat status {};
    if (lstat(native_path(path).c_str(), &status) != 0) return std::nullopt;
    return status.st_uid == 0;
}

}  // namespace detail

}  // namespace kiv
