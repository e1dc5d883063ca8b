// File-system services of the installation records that change nothing:
// file identities, full paths, the comparison of path elements and the
// temporary folder (what changes a file or folder goes through the file
// layer, guarded_files/, relative to held folders). Windows calls the Win32
// functions; the native build has plain POSIX equivalents so that the same
// tests run there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace kiv {

// The file system's form of a wide path, and back: the same UTF-16 on
// Windows, UTF-8 elsewhere (where a character UTF-8 cannot carry becomes
// U+FFFD, and a name that is not UTF-8 is read byte by byte). Neither throws
// for the text it is given; std::filesystem's own conversion would, outside
// Windows, for anything that is not ASCII in the "C" locale.
std::filesystem::path native_path(std::wstring const& path);
std::wstring wide_path(std::filesystem::path const& path);

// File attribute bits, in the values of Windows (guarded_moves.h sets them).
inline constexpr std::uint32_t attribute_read_only = 0x1;
inline constexpr std::uint32_t attribute_archive = 0x20;
inline constexpr std::uint32_t attribute_normal = 0x80;
inline constexpr std::uint32_t attribute_not_content_indexed = 0x2000;

// What tells two names of one existing file or folder apart from two files.
struct file_identity {
    std::uint64_t volume = 0;
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    friend bool operator==(file_identity const&, file_identity const&) = default;
};

// The identity of an existing file or folder (opened by CreateFile2 for its
// attributes only); nothing when it cannot be opened.
std::optional<file_identity> query_file_identity(std::wstring const& path);

#ifdef _WIN32
// The identity of an open file or folder (a handle with FILE_READ_ATTRIBUTES
// access); nothing when it cannot be read.
std::optional<file_identity> handle_identity(void* object);
#endif

// The absolute form of `path` (GetFullPathNameW); empty on failure.
std::wstring full_path_name(std::wstring const& path);

// Whether two path elements are equal ignoring case, in the rules of the
// user's language (StrIsIntlEqualW without case sensitivity).
bool equal_ignoring_case(std::wstring const& a, std::wstring const& b);

// The user's temporary folder (GetTempPath2W where the system has it, else
// GetTempPathW). It must be an existing folder: otherwise `ec` is set
// (std::errc::not_a_directory when the path names something else or
// nothing) and the result is empty.
std::wstring temp_folder(std::error_code& ec);

}  // namespace kiv
