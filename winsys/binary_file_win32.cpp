/*
 * Writes and reads files through Win32 handles in chunks that fit a DWORD, turning a failed call
 * into a filesystem_error with the path and the Windows error. Both classes work through
 * detail::open_file, which opens the handle in its constructor, owns it and closes it once. The
 * writer loops until its whole block is out, while the reader makes a single call and may return
 * less than was asked.
 */
#include "winsys/binary_file.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

namespace kiv {

namespace {

[[noreturn]] void throw_last_error(char const* what, std::wstring const& path) {
    // Read before the path is copied, as that may make system calls which replace the last error.
    std::error_code const error(static_cast<int>(GetLastError()), std::system_category());
    throw std::filesystem::filesystem_error(what, std::filesystem::path(path), error);
}

// WriteFile and ReadFile take a DWORD count.
constexpr std::size_t max_transfer = 1u << 30;

HANDLE open_handle(std::wstring const& path, detail::open_file::mode how) {
    // The writer shares reading only, which keeps other writers out. The reader must also share
    // writing, or it could not open a file that a writer still holds.
    HANDLE const handle =
        how == detail::open_file::mode::write
            ? CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr)
            : CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw_last_error(how == detail::open_file::mode::write ? "cannot create file" : "cannot open file", path);
    return handle;
}

}  // namespace

detail::open_file::open_file(std::wstring const& path, mode how) : path(path), handle(open_handle(path, how)) {}

detail::open_file::~open_file() {
    // The handle is invalid here once close() has run, even if that close failed.
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
}

void detail::open_file::close() {
    HANDLE const closing = handle;
    // Cleared before CloseHandle, so that the destructor does not close the handle a second time
    // when the throw below unwinds.
    handle = INVALID_HANDLE_VALUE;
    if (!CloseHandle(closing)) throw_last_error("cannot close file", path);
}

void file_writer::write(void const* data, std::size_t size) {
    auto const* bytes = static_cast<char const*>(data);
    while (size > 0) {
        // Limited before the cast: 4 GiB cast straight to a DWORD would be 0 and the loop would
        // make no progress. With the limit it goes out as four chunks of 1 GiB.
        DWORD const chunk = static_cast<DWORD>(size < max_transfer ? size : max_transfer);
        DWORD written = 0;
        if (!WriteFile(file_.handle, bytes, chunk, &written, nullptr))
            throw_last_error("cannot write file", file_.path);
        bytes += written;
        size -= written;
    }
}

std::size_t file_reader::read(void* buffer, std::size_t size) {
    // A larger request is cut to 1 GiB, so a short result does not mean the end of the file;
    // ReadFile reports that by succeeding with 0 bytes.
    DWORD const chunk = static_cast<DWORD>(size < max_transfer ? size : max_transfer);
    DWORD got = 0;
    if (!ReadFile(file_.handle, buffer, chunk, &got, nullptr)) throw_last_error("cannot read file", file_.path);
    return got;
}

}  // namespace kiv
