// Without Windows the same rules on paths (symbolic links stand for reparse
// points), so that the records' use of them can be tested on this machine.
#include "guarded_files/guarded_moves.h"

#include "winsys/file_system.h"
#include "guarded_files/link_guard.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace kiv {

namespace fs = std::filesystem;

namespace {

fs::path checked_below(std::wstring const& base, std::wstring const& path) {
    std::wstring const whole = normal_absolute_path(path);
    if (whole.empty() || !is_inside(base, whole)) throw_link_refused("outside its folder", path);
    return native_path(whole);
}

}  // namespace

bool set_aside_below(std::wstring const& base, std::wstring const& path, std::wstring const& backup, bool copy) {
    fs::path const whole = checked_below(base, path);
    folder_chain const chain(base, wide_path(whole.parent_path()));
    struct stat status {};
    if (lstat(whole.c_str(), &status) != 0) {
        if (errno == ENOENT) return false;
        throw fs::filesystem_error("cannot set aside", whole, std::error_code(errno, std::generic_category()));
    }
    if (!S_ISREG(status.st_mode) || status.st_nlink != 1) throw_link_refused("not a plain file", path);
    std::error_code ec;
    if (!copy) {
        fs::rename(whole, native_path(backup), ec);
        if (!ec) return true;
        if (ec != std::errc::cross_device_link) throw fs::filesystem_error("cannot move aside", whole, ec);
    }
    // Copied under a name of its own first: a backup of the journaled name
    // is always whole.
    fs::path const part = native_path(backup + L".part");
    fs::copy_file(whole, part, fs::copy_options::none, ec);
    std::error_code ignored;
    if (!ec) {
        flush_file(wide_path(part), ignored);
        fs::rename(part, native_path(backup), ec);
    }
    if (ec) fs::remove(part, ignored);
    if (!ec && !copy) fs::remove(whole, ec);
    if (ec) throw fs::filesystem_error(copy ? "cannot copy aside" : "cannot move aside", whole, ec);
    return true;
}

void put_back_below(std::wstring const& backup, std::wstring const& base, std::wstring const& path) {
    fs::path const whole = checked_below(base, path);
    folder_chain const chain(base, wide_path(whole.parent_path()));
    std::error_code ec;
    if (fs::exists(fs::symlink_status(whole, ec)))
        throw fs::filesystem_error("cannot put back", whole, std::make_error_code(std::errc::file_exists));
    fs::rename(native_path(backup), whole, ec);
    if (ec == std::errc::cross_device_link) {
        ec.clear();
        fs::copy_file(native_path(backup), whole, fs::copy_options::none, ec);
        if (!ec) fs::remove(native_path(backup), ec);
    }
    if (ec) throw fs::filesystem_error("cannot put back", whole, ec);
}

}  // namespace kiv
