/*
 * Creates a randomly named file relative to the opened handle of its parent folder and keeps its
 * handle until destruction. The constructor derives a write budget from the free space and the
 * reserve, which completed writes then use up. Reads and writes loop until the whole request is
 * done, and failures are thrown with the file's path.
 */
#include "guarded_files/temporary_file.h"

#include "guarded_files/object_handle.h"
#include "guarded_files/work_parent.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <filesystem>

namespace kiv {

namespace {

// The parent of the working folders, opened as itself: a folder, never a
// link, held while the file is made in it.
kernel_handle open_parent(std::wstring const& parent) {
    kernel_handle folder = open_as_itself(parent, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (!folder) throw_file_error("cannot open folder", parent, GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    // The handle is examined rather than the path, so the answer concerns the very object the file
    // will be made in.
    if (is_link(folder.get()) || !GetFileInformationByHandle(folder.get(), &info) ||
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        throw_file_error("cannot open folder", parent, ERROR_DIRECTORY);
    return folder;
}

}  // namespace

temporary_file::temporary_file(std::wstring_view own_parent_name, std::uint64_t reserve) {
    std::error_code error;
    std::wstring const parent = work_parent_folder(own_parent_name, error);
    if (error) throw std::filesystem::filesystem_error("cannot find the parent of the working folders", error);
    kernel_handle const folder = open_parent(parent);
    std::wstring const name = boost::uuids::to_wstring(boost::uuids::random_generator()()) + L".tmp";
    // The full path serves path() and the messages; the file itself is created from the folder
    // handle and the bare name.
    path_ = parent + L"\\" + name;
    kernel_handle file = create_temporary_file_in(folder.get(), name);
    if (!file) throw_file_error("cannot create file", path_, GetLastError());
    // The first figure is what the caller may use, quotas included. If the query fails or the
    // reserve is not covered, room_ stays 0 and any non-empty write fails.
    ULARGE_INTEGER free{};
    if (GetDiskFreeSpaceExW((parent + L"\\").c_str(), &free, nullptr, nullptr) && free.QuadPart > reserve)
        room_ = free.QuadPart - reserve;
    // Released last: the destructor does not run when a constructor throws, so until here the
    // local owner must close the handle.
    handle_ = file.release();
}

temporary_file::~temporary_file() { CloseHandle(handle_); }

void temporary_file::write(char const* data, std::size_t size) {
    // Checked before the first byte, so a request that exceeds the budget is refused whole.
    if (size > room_) throw_file_error("cannot write file", path_, ERROR_DISK_FULL);
    for (std::size_t done = 0; done < size;) {
        DWORD written = 0;
        if (!WriteFile(handle_, data + done, static_cast<DWORD>(size - done), &written, nullptr))
            throw_file_error("cannot write file", path_, GetLastError());
        done += written;
    }
    size_ += size;
    room_ -= size;
}

void temporary_file::read_at(std::uint64_t offset, char* data, std::size_t size) const {
    for (std::size_t done = 0; done < size;) {
        std::uint64_t const at = offset + done;
        OVERLAPPED position{};
        // The offset travels in two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1.
        position.Offset = static_cast<DWORD>(at);
        position.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD read = 0;
        if (!ReadFile(handle_, data + done, static_cast<DWORD>(size - done), &read, &position))
            throw_file_error("cannot read file", path_, GetLastError());
        // Without this a read that yields nothing would repeat forever, as `done` would not
        // advance.
        if (read == 0) throw_file_error("cannot read file", path_, ERROR_HANDLE_EOF);
        done += read;
    }
}

}  // namespace kiv
