#include "install/directx_rules.h"

#include "install/install_session.h"
#include "payload/payload_format.h"

#include <algorithm>

namespace {

constexpr std::uint32_t least_version = 0x00040009;
constexpr std::uint32_t least_revision = 903;

// The bytes of a 64-bit image's headers that must be there: the PE
// signature and file header (24), the optional header of a 64-bit image
// (240) begins there; the check wants 248 bytes from the signature on.
constexpr std::uint64_t image_header_bytes = 248;
constexpr std::size_t dos_header_bytes = 64;
constexpr std::size_t new_header_offset_at = 60;
constexpr std::uint16_t pe64_magic = 0x20B;

}  // namespace

bool directx_version_sufficient(std::uint32_t version, std::uint32_t revision) noexcept {
    return version >= least_version && revision >= least_revision;
}

bool directx_setup_succeeded(int result) noexcept { return result == 0 || result == 1; }

bool skip_directx_update(std::int32_t installed_state, std::vector<kiv::log_record> const& old_records) noexcept {
    if (installed_state == same_installed) return false;
    return std::any_of(old_records.begin(), old_records.end(), [](kiv::log_record const& record) {
        return record.type == kiv::record_type::directx_update && record.done;
    });
}

bool is_64_bit_image(std::string_view bytes) noexcept {
    if (bytes.size() < dos_header_bytes || bytes.substr(0, 2) != "MZ") return false;
    std::uint64_t const offset = read_le(bytes.data() + new_header_offset_at, 4);
    if (bytes.size() < offset + image_header_bytes) return false;
    return bytes.substr(offset, 4) == std::string_view("PE\0\0", 4) &&
           read_le(bytes.data() + offset + 24, 2) == pe64_magic;
}
