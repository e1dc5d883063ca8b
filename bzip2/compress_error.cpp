/*
 * Gives the archive's error codes a standard error category with a text for each, and throws them
 * as std::system_error.
 */
#include "bzip2/compress_error.h"

#include <string>

namespace {

class compress_category_impl final : public std::error_category {
public:
    char const* name() const noexcept override { return "compress"; }

    std::string message(int code) const override {
        // A number outside the enumeration, such as 0, matches no case and also reaches the text
        // after the switch.
        switch (static_cast<compress_errc>(code)) {
        case compress_errc::invalid_checksum: return "invalid checksum";
        case compress_errc::interrupted: return "interrupted";
        case compress_errc::bzip2_error: return "bzip2 error";
        case compress_errc::unexpected_error: return "unexpected error";
        // The failed verification pass has no message of its own.
        case compress_errc::verification_failed: break;
        }
        return "unknown error";
    }
};

}  // namespace

std::error_category const& compress_category() noexcept {
    // Error categories compare by address, so codes match only because they all refer to this one
    // object.
    static compress_category_impl const category;
    return category;
}

void throw_compress_error(compress_errc e) {
    throw std::system_error(make_error_code(e));
}
