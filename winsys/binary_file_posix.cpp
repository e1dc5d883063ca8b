/*
 * Writes and reads whole files through POSIX descriptors, turning a failed call into a
 * filesystem_error with the path and errno. Each object owns one descriptor from its constructor
 * to its destructor, and a writer can give it up earlier through close(). Calls interrupted by a
 * signal are repeated for writing and reading, so callers do not see EINTR from them.
 */
#include "winsys/binary_file.h"

#include "winsys/utf8_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace kiv {

namespace {

[[noreturn]] void throw_errno(char const* what, std::wstring const& path) {
    // errno is copied first, since converting the path below may itself change it.
    std::error_code const error(errno, std::generic_category());
    throw std::filesystem::filesystem_error(what, filesystem_path(path), error);
}

std::string native(std::wstring const& path) { return wide_to_utf8(path); }

}  // namespace

file_writer::file_writer(std::wstring const& path)
    : path_(path), descriptor_(::open(native(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)) {
    // Throwing here means the destructor does not run, which is right as there is no descriptor to
    // close.
    if (descriptor_ < 0) throw_errno("cannot create file", path_);
}

file_writer::~file_writer() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

void file_writer::write(void const* data, std::size_t size) {
    auto const* bytes = static_cast<char const*>(data);
    while (size > 0) {
        ssize_t const written = ::write(descriptor_, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw_errno("cannot write file", path_);
        }
        // One call may take fewer bytes than asked: if 4096 of 10000 are written, the loop goes on
        // at offset 4096 with 5904 left.
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

void file_writer::close() {
    int const descriptor = descriptor_;
    // Given up before the result is known, so that the destructor does not close the same number
    // again after a failure, when it may already belong to another file.
    descriptor_ = -1;
    if (::close(descriptor) != 0) throw_errno("cannot close file", path_);
}

file_reader::file_reader(std::wstring const& path)
    : path_(path), descriptor_(::open(native(path).c_str(), O_RDONLY | O_CLOEXEC)) {
    if (descriptor_ < 0) throw_errno("cannot open file", path_);
}

file_reader::~file_reader() { ::close(descriptor_); }

std::size_t file_reader::read(void* buffer, std::size_t size) {
    for (;;) {
        ssize_t const got = ::read(descriptor_, buffer, size);
        // A short count is passed on as it is; 0 means the end of the file, or that `size` was 0.
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) throw_errno("cannot read file", path_);
    }
}

}  // namespace kiv
