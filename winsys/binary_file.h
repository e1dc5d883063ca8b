// Plain binary files, written and read in blocks, for the payload reader.
// Failures throw std::filesystem::filesystem_error carrying the path and the
// system's own error (a Windows error number, or errno without Windows).
#pragma once

#include <cstddef>
#include <string>

namespace kiv {

// Creates a file or truncates an existing one. While it is open other
// processes may read the file but not write it.
class file_writer {
public:
    explicit file_writer(std::wstring const& path);
    ~file_writer();
    file_writer(file_writer const&) = delete;
    file_writer& operator=(file_writer const&) = delete;

    void write(void const* data, std::size_t size);
    // Closes the file and reports a failed close; the destructor closes
    // silently when this was not called.
    void close();

private:
    std::wstring path_;
#ifdef _WIN32
    void* handle_;
#else
    int descriptor_;
#endif
};

// Reads an existing file from its start; other processes may read and write it
// meanwhile.
class file_reader {
public:
    explicit file_reader(std::wstring const& path);
    ~file_reader();
    file_reader(file_reader const&) = delete;
    file_reader& operator=(file_reader const&) = delete;

    // Up to `size` bytes into `buffer`; 0 at the end of the file.
    std::size_t read(void* buffer, std::size_t size);

private:
    std::wstring path_;
#ifdef _WIN32
    void* handle_;
#else
    int descriptor_;
#endif
};

}  // namespace kiv
