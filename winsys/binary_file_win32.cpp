#include "winsys/binary_file.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

namespace kiv {

namespace {

[[noreturn]] void throw_last_error(char const* what, std::wstring const& path) {
    std::error_code const error(static_cast<int>(GetLastError()), std::system_category());
    throw std::filesystem::filesystem_error(what, std::filesystem::path(path), error);
}

// WriteFile and ReadFile take a DWORD count.
constexpr std::size_t max_transfer = 1u << 30;

}  // namespace

file_writer::file_writer(std::wstring const& path)
    : path_(path),
      handle_(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr)) {
    if (handle_ == INVALID_HANDLE_VALUE) throw_last_error("cannot create file", path_);
}

file_writer::~file_writer() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

void file_writer::write(void const* data, std::size_t size) {
    auto const* bytes = static_cast<char const*>(data);
    while (size > 0) {
        DWORD const chunk = static_cast<DWORD>(size < max_transfer ? size : max_transfer);
        DWORD written = 0;
        if (!WriteFile(handle_, bytes, chunk, &written, nullptr))
            throw_last_error("cannot write file", path_);
        bytes += written;
        size -= written;
    }
}

void file_writer::close() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle)) throw_last_error("cannot close file", path_);
}

file_reader::file_reader(std::wstring const& path)
    : path_(path),
      handle_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {
    if (handle_ == INVALID_HANDLE_VALUE) throw_last_error("cannot open file", path_);
}

file_reader::~file_reader() { CloseHandle(handle_); }

std::size_t file_reader::read(void* buffer, std::size_t size) {
    DWORD const chunk = static_cast<DWORD>(size < max_transfer ? size : max_transfer);
    DWORD got = 0;
    if (!ReadFile(handle_, buffer, chunk, &got, nullptr)) throw_last_error("cannot read file", path_);
    return got;
}

}  // namespace kiv
