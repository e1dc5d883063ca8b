/*
 * Keeps bytes in a nameless file, reached through one descriptor from constructor to destructor.
 * The constructor fixes a budget from the free space less the reserve; each completed write takes
 * from it and adds to the size. Writes go on from the descriptor's position, while reads name
 * their own offset.
 */
#include "guarded_files/temporary_file.h"

#include "guarded_files/work_parent.h"
#include "winsys/file_system.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace kiv {

namespace {

[[noreturn]] void fail(char const* what, std::wstring const& path, int code) {
    throw std::filesystem::filesystem_error(what, std::filesystem::path(native_path(path)),
                                            std::error_code(code, std::generic_category()));
}

}  // namespace

// A file without a name (O_TMPFILE) in the parent: there is nothing to
// delete, whatever ends the process.
temporary_file::temporary_file(std::wstring_view own_parent_name, std::uint64_t reserve) {
    std::error_code error;
    std::wstring const parent = work_parent_folder(own_parent_name, error);
    if (error) throw std::filesystem::filesystem_error("cannot find the parent of the working folders", error);
    // Only a label for path() and error messages: no file stands at this name.
    path_ = parent + L"/(temporary)";
    descriptor_ = ::open(native_path(parent).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor_ < 0) fail("cannot create file", path_, errno);
    struct statvfs volume {};
    // With 10 GiB free and a reserve of 2, room_ becomes 8 GiB. If the query fails or the reserve
    // is not covered, room_ stays 0 and any non-empty write is refused.
    if (::fstatvfs(descriptor_, &volume) == 0) {
        std::uint64_t const free = std::uint64_t{volume.f_bavail} * volume.f_frsize;
        if (free > reserve) room_ = free - reserve;
    }
}

temporary_file::~temporary_file() { ::close(descriptor_); }

void temporary_file::write(char const* data, std::size_t size) {
    if (size > room_) fail("cannot write file", path_, ENOSPC);
    // A write may take fewer bytes than asked: of 100, if 60 go first, the next call starts at
    // data + 60 for 40.
    for (std::size_t done = 0; done < size;) {
        ssize_t const written = ::write(descriptor_, data + done, size - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) fail("cannot write file", path_, written < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(written);
    }
    size_ += size;
    room_ -= size;
}

void temporary_file::read_at(std::uint64_t offset, char* data, std::size_t size) const {
    for (std::size_t done = 0; done < size;) {
        // pread leaves the descriptor's position alone, so a read between two writes does not move
        // where the next one lands.
        ssize_t const read = ::pread(descriptor_, data + done, size - done, static_cast<off_t>(offset + done));
        if (read < 0 && errno == EINTR) continue;
        // Zero means the file ended before `size` bytes were read, which sets no errno; EIO stands
        // in.
        if (read <= 0) fail("cannot read file", path_, read < 0 ? errno : EIO);
        done += static_cast<std::size_t>(read);
    }
}

}  // namespace kiv
