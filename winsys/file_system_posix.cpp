/*
 * Turns wide strings into file-system paths and back, and answers a few questions about files
 * through POSIX and the standard library. The queries that take a path pass it through
 * native_path, and those that give one back convert it with wide_path. Their failures come back as
 * an empty result, in temp_folder with the error code set.
 */
#include "winsys/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <locale>

namespace fs = std::filesystem;

namespace kiv {

fs::path native_path(std::wstring const& path) {
    std::u32string text;
    text.reserve(path.size());
    for (wchar_t c : path) {
        auto u = static_cast<char32_t>(c);
        // Surrogates and values above 0x10FFFF have no UTF-8 form, so they become U+FFFD: 0xD7FF
        // is kept, 0xD800 replaced.
        text += u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF) ? U'\uFFFD' : u;
    }
    return fs::path(text);  // char32_t converts as UTF-8, whatever the locale
}

std::wstring wide_path(fs::path const& path) {
    try {
        auto text = path.u32string();
        return std::wstring(text.begin(), text.end());
    } catch (fs::filesystem_error const&) {
        std::wstring bytes;
        // A name that is not valid UTF-8 is widened byte by byte; as unsigned char, 0xFF becomes
        // U+00FF and not a negative value.
        for (unsigned char c : path.native()) bytes += static_cast<wchar_t>(c);
        return bytes;
    }
}

std::optional<file_identity> query_file_identity(std::wstring const& path) {
    struct stat info;
    if (::stat(native_path(path).c_str(), &info) != 0) return std::nullopt;
    return file_identity{static_cast<std::uint64_t>(info.st_dev), 0,
                         static_cast<std::uint64_t>(info.st_ino)};
}

std::wstring full_path_name(std::wstring const& path) {
    std::error_code ec;
    auto full = fs::absolute(native_path(path), ec);
    return ec ? std::wstring() : wide_path(full);
}

bool equal_ignoring_case(std::wstring const& a, std::wstring const& b) {
    if (a.size() != b.size()) return false;
    auto const& ctype = std::use_facet<std::ctype<wchar_t>>(std::locale());
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ctype.tolower(a[i]) != ctype.tolower(b[i])) return false;
    return true;
}

std::wstring temp_folder(std::error_code& ec) {
    auto folder = fs::temp_directory_path(ec);
    return ec ? std::wstring() : wide_path(folder);
}

}  // namespace kiv
