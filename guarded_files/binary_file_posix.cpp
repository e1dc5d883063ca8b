#include "guarded_files/binary_file.h"

#include "winsys/file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace kiv {

namespace {

[[noreturn]] void throw_errno(char const* what, std::wstring const& path) {
    std::error_code const error(errno, std::generic_category());
    throw std::filesystem::filesystem_error(what, native_path(path), error);
}

int open_descriptor(std::wstring const& path, detail::open_file::mode how) {
    bool const writing = how == detail::open_file::mode::write;
    int const descriptor = writing ? ::open(native_path(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666)
                                   : ::open(native_path(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) throw_errno(writing ? "cannot create file" : "cannot open file", path);
    return descriptor;
}

}  // namespace

detail::open_file::open_file(std::wstring const& path, mode how)
    : path(path), descriptor(open_descriptor(path, how)) {}

detail::open_file::open_file(std::wstring const& path, folder_chain const&)
    : path(path), descriptor(open_descriptor(path, mode::write)) {}

detail::open_file::~open_file() {
    if (descriptor >= 0) ::close(descriptor);
}

void detail::open_file::close() {
    int const closing = descriptor;
    descriptor = -1;
    if (::close(closing) != 0) throw_errno("cannot close file", path);
}

void file_writer::write(void const* data, std::size_t size) {
    auto const* bytes = static_cast<char const*>(data);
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

std::size_t file_reader::read(void* buffer, std::size_t size) {
    for (;;) {
        ssize_t const got = ::read(file_.descriptor, buffer, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) throw_errno("cannot read file", file_.path);
    }
}

}  // namespace kiv
