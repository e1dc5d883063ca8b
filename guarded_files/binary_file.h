// Plain binary files, written and read in blocks, for the payload reader.
// Failures throw std::filesystem::filesystem_error carrying the path and the
// system's own error (a Windows error number, or errno without Windows).
#pragma once

#include <cstddef>
#include <string>

namespace kiv {

class folder_chain;

namespace detail {
// An open file of this machine with its path, closed at the end of its life.
class open_file {
public:
    enum class mode { read, write };
    // Read, by its path.
    explicit open_file(std::wstring const& path);
    // Read or written (made when missing), relative to the handle by which
    // `folders` holds the file's folder: never by its path.
    open_file(std::wstring const& path, folder_chain const& folders, mode how);
    ~open_file();
    open_file(open_file const&) = delete;
    open_file& operator=(open_file const&) = delete;

    // Closes the file now and reports a failed close.
    void close();
    std::wstring path;
#ifdef _WIN32
    void* handle;
#else
    int descriptor;
#endif
};
}  // namespace detail

// Creates a file or empties an existing one, in a folder that `folders`
// holds (its end, or one on its way): the file is made relative to the
// handle of its folder, so that no name above it is resolved again (a held
// folder that someone turned into a link meanwhile is never followed), and
// a folder that the chain does not hold is never reached by its path (the
// write fails as for a missing folder). An existing file that is a link or
// has a second name (a hard link) is refused before anything is changed.
// While it is open other processes may read the file but not write it.
class file_writer {
public:
    file_writer(folder_chain const& folders, std::wstring const& path)
        : file_(path, folders, detail::open_file::mode::write) {}

    void write(void const* data, std::size_t size);
    // Writes what the system still holds of the file to the disk.
    void flush();
    // Closes the file and reports a failed close; without this call the file
    // is closed silently.
    void close() { file_.close(); }

private:
    detail::open_file file_;
};

// Reads an existing file from its start; other processes may read and write it
// meanwhile.
class file_reader {
public:
    explicit file_reader(std::wstring const& path) : file_(path) {}
    // The file `path`, opened as itself relative to the handle by which
    // `folders` holds its folder (a file written there is read back from the
    // same folder, whatever its name leads to meanwhile).
    file_reader(folder_chain const& folders, std::wstring const& path)
        : file_(path, folders, detail::open_file::mode::read) {}

    // Up to `size` bytes into `buffer`; 0 at the end of the file.
    std::size_t read(void* buffer, std::size_t size);

private:
    detail::open_file file_;
};

}  // namespace kiv
