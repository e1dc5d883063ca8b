/*
 * Implements the binary files on POSIX descriptors. Files reached through a folder chain are
 * opened relative to the descriptor of the held folder, while the plain reader opens by path. Each
 * failure becomes a filesystem_error built from errno, so errno has to survive until the throw.
 * Interrupted reads and writes are repeated and do not reach the caller.
 */
#include "guarded_files/binary_file.h"

#include "guarded_files/link_guard.h"
#include "winsys/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace kiv {

namespace {

[[noreturn]] void throw_errno(char const* what, std::wstring const& path) {
    // Taken first, because converting the path below could change errno.
    std::error_code const error(errno, std::generic_category());
    throw std::filesystem::filesystem_error(what, native_path(path), error);
}

// Written relative to the descriptor of the held folder, as on Windows: a
// link at the file's name is never followed, and a file with a second name
// is refused before it is emptied.
int open_for_writing(std::wstring const& path, folder_chain const& folders) {
    auto const [parent, name] = parent_and_name(path);
    // A path without a file name and a folder that the chain does not hold both end as -1,
    // reported like a missing folder.
    int const folder = name.empty() ? -1 : folders.held_folder(parent);
    if (folder < 0) {
        errno = ENOENT;
        throw_errno("cannot create file", path);
    }
    // O_TRUNC is left out on purpose, as the file may be emptied only after the checks below.
    // O_NONBLOCK keeps the open from waiting on a pipe that has no reader.
    int const descriptor =
        ::openat(folder, native_path(name).c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (descriptor < 0) throw_errno("cannot create file", path);
    struct stat status {};
    bool const plain = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1;
    if (!plain || ::ftruncate(descriptor, 0) != 0) {
        // Saved before the close, which may change errno. A file that fails the check is reported
        // as ELOOP, a failed truncation with its own error.
        int const code = plain ? errno : ELOOP;
        ::close(descriptor);
        errno = code;
        throw_errno("cannot create file", path);
    }
    return descriptor;
}

int open_for_reading(std::wstring const& path, folder_chain const& folders) {
    auto const [parent, name] = parent_and_name(path);
    int const folder = name.empty() ? -1 : folders.held_folder(parent);
    if (folder < 0) {
        errno = ENOENT;
        throw_errno("cannot open file", path);
    }
    int const descriptor = ::openat(folder, native_path(name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) throw_errno("cannot open file", path);
    return descriptor;
}

int open_for_reading(std::wstring const& path) {
    // Unlike the overload above, this resolves the whole path and follows a link at its end.
    int const descriptor = ::open(native_path(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) throw_errno("cannot open file", path);
    return descriptor;
}

}  // namespace

detail::open_file::open_file(std::wstring const& path) : path(path), descriptor(open_for_reading(path)) {}

detail::open_file::open_file(std::wstring const& path, folder_chain const& folders, mode how)
    : path(path),
      descriptor(how == mode::write ? open_for_writing(path, folders) : open_for_reading(path, folders)) {}

detail::open_file::~open_file() {
    // After close() the descriptor is -1, and nothing is closed twice.
    if (descriptor >= 0) ::close(descriptor);
}

void detail::open_file::close() {
    // Cleared before closing, so that the destructor does not close the number again when this
    // throws; by then it could belong to another file.
    int const closing = descriptor;
    descriptor = -1;
    if (::close(closing) != 0) throw_errno("cannot close file", path);
}

void file_writer::write(void const* data, std::size_t size) {
    auto const* bytes = static_cast<char const*>(data);
    // A write may accept only a part. If 4096 of 10000 bytes are taken, the next round starts 4096
    // further on with 5904 left. A size of 0 writes nothing.
    while (size > 0) {
        ssize_t const written = ::write(file_.descriptor, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw_errno("cannot write file", file_.path);
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

void file_writer::flush() {
    if (::fsync(file_.descriptor) != 0) throw_errno("cannot write file", file_.path);
}

std::size_t file_reader::read(void* buffer, std::size_t size) {
    for (;;) {
        ssize_t const got = ::read(file_.descriptor, buffer, size);
        // May be fewer bytes than asked for before the end of the file, so a caller must go on
        // until it gets 0.
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) throw_errno("cannot read file", file_.path);
    }
}

}  // namespace kiv
