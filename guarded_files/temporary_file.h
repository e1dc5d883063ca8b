// A file that holds bytes for the life of the process only: made new in the
// parent of the working folders (work_parent.h, which only administrators
// may change), relative to the handle of that folder, shared with nobody,
// marked temporary so that the system keeps it in its file cache where it
// can, and deleted when its handle closes, however the process ends.
// Failures throw std::filesystem::filesystem_error carrying the path and the
// system's own error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

class temporary_file {
public:
    // Makes the file in work_parent_folder(own_parent_name). `reserve`:
    // bytes of the volume left free however much is written (a write that
    // would eat into them fails as for a full disk).
    temporary_file(std::wstring_view own_parent_name, std::uint64_t reserve);
    ~temporary_file();
    temporary_file(temporary_file const&) = delete;
    temporary_file& operator=(temporary_file const&) = delete;

    // Appends `size` bytes at the end.
    void write(char const* data, std::size_t size);
    // Reads exactly `size` bytes from `offset`.
    void read_at(std::uint64_t offset, char* data, std::size_t size) const;

    std::wstring const& path() const noexcept { return path_; }
    std::uint64_t size() const noexcept { return size_; }

private:
    std::wstring path_;
    std::uint64_t size_ = 0;
    std::uint64_t room_ = 0;  // what may still be written
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int descriptor_ = -1;
#endif
};

}  // namespace kiv
