// Errors of the payload archive: the error category named "compress".
#pragma once

#include <system_error>

enum class compress_errc {
    invalid_checksum = 3,     // a file's CRC-32 differs from the directory (written, or in the maker's check)
    verification_failed = 4,  // the verification pass before the extraction failed
    interrupted = 5,          // the caller answered "abort"
    bzip2_error = 6,          // the compressed data is corrupt or truncated
    unexpected_error = 7,     // data longer or shorter than the directory says, and the rest
};

std::error_category const& compress_category() noexcept;

inline std::error_code make_error_code(compress_errc e) noexcept {
    return {static_cast<int>(e), compress_category()};
}

// Throws std::system_error with `e` in the "compress" category.
[[noreturn]] void throw_compress_error(compress_errc e);

template <>
struct std::is_error_code_enum<compress_errc> : std::true_type {};
