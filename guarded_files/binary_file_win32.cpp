#include "guarded_files/binary_file.h"

#include "guarded_files/link_guard.h"
#include "guarded_files/object_handle.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

#ifndef ERROR_REPARSE_POINT_ENCOUNTERED
#define ERROR_REPARSE_POINT_ENCOUNTERED 4395
#endif

namespace kiv {

namespace {

[[noreturn]] void throw_last_error(char const* what, std::wstring const& path) {
    std::error_code const error(static_cast<int>(GetLastError()), std::system_category());
    throw std::filesystem::filesystem_error(what, std::filesystem::path(path), error);
}

// WriteFile and ReadFile take a DWORD count.
constexpr std::size_t max_transfer = 1u << 30;

// A file to write is opened as itself, relative to the handle of its held
// folder: an existing link there is never followed, and an existing file
// with a second name (a hard link that someone else made to a file
// elsewhere) is not written through. Only then is it emptied, as
// CREATE_ALWAYS would have done. A folder that the chain does not hold is
// missing: the file is never reached by its path instead.
HANDLE open_for_writing(std::wstring const& path, folder_chain const& folders) {
    DWORD constexpr access = GENERIC_WRITE | FILE_READ_ATTRIBUTES;
    auto const [parent, name] = parent_and_name(path);
    HANDLE const folder = name.empty() ? nullptr : folders.held_folder(parent);
    if (!folder) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        throw_last_error("cannot create file", path);
    }
    bool created = false;
    HANDLE const handle = open_file_in(folder, name, access, FILE_SHARE_READ, created).release();
    if (!handle || handle == INVALID_HANDLE_VALUE) throw_last_error("cannot create file", path);
    if (created) return handle;
    BY_HANDLE_FILE_INFORMATION information{};
    bool const plain = GetFileInformationByHandle(handle, &information) &&
                       !(information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                       information.nNumberOfLinks == 1;
    if (!plain || !SetEndOfFile(handle)) {
        DWORD const code = plain ? GetLastError() : DWORD{ERROR_REPARSE_POINT_ENCOUNTERED};
        CloseHandle(handle);
        SetLastError(code);
        throw_last_error("cannot create file", path);
    }
    return handle;
}

HANDLE open_for_reading(std::wstring const& path, folder_chain const& folders) {
    auto const [parent, name] = parent_and_name(path);
    HANDLE const folder = name.empty() ? nullptr : folders.held_folder(parent);
    if (!folder) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        throw_last_error("cannot open file", path);
    }
    HANDLE const handle = open_in(folder, name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE).release();
    if (!handle) throw_last_error("cannot open file", path);
    return handle;
}

HANDLE open_for_reading(std::wstring const& path) {
    HANDLE const handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw_last_error("cannot open file", path);
    return handle;
}

}  // namespace

detail::open_file::open_file(std::wstring const& path) : path(path), handle(open_for_reading(path)) {}

detail::open_file::open_file(std::wstring const& path, folder_chain const& folders, mode how)
    : path(path), handle(how == mode::write ? open_for_writing(path, folders) : open_for_reading(path, folders)) {}

detail::open_file::~open_file() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
}

void detail::open_file::close() {
    HANDLE const closing = handle;
    handle = INVALID_HANDLE_VALUE;
    if (!CloseHandle(closing)) throw_last_error("cannot close file", path);
}

void file_writer::write(void const* data, std::size_t size) {
    auto const* bytes = static_cast<char const*>(data);
    while (size > 0) {
        DWORD const chunk = static_cast<DWORD>(size < max_transfer ? size : max_transfer);
        DWORD written = 0;
        if (!WriteFile(file_.handle, bytes, chunk, &written, nullptr))
            throw_last_error("cannot write file", file_.path);
        bytes += written;
        size -= written;
    }
}

void file_writer::flush() {
    if (!FlushFileBuffers(file_.handle)) throw_last_error("cannot write file", file_.path);
}

std::size_t file_reader::read(void* buffer, std::size_t size) {
    DWORD const chunk = static_cast<DWORD>(size < max_transfer ? size : max_transfer);
    DWORD got = 0;
    if (!ReadFile(file_.handle, buffer, chunk, &got, nullptr)) throw_last_error("cannot read file", file_.path);
    return got;
}

}  // namespace kiv
