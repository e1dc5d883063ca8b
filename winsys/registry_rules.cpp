/*
 * Decides from plain numbers and UTF-16 units what a registry value means, without calling the
 * registry. For strings, the shape is judged before the data is read and the units afterwards.
 */
#include "winsys/registry_rules.h"

#include <system_error>

namespace kiv {

std::uint32_t registry_integer_size(std::uint32_t type) {
    switch (type) {
    case registry_type_dword:
        return 4;
    case registry_type_qword:
        return 8;
    default:
        return 0;
    }
}

std::optional<std::int32_t> registry_int32(registry_integer integer) {
    switch (integer.kind) {
    case registry_integer::absent:
        return std::nullopt;
    case registry_integer::dword:
        // The bits are kept and the sign reinterpreted: 0xFFFFFFFF becomes -1, and no DWORD is
        // refused.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(integer.value));
    case registry_integer::qword:
        break;
    }
    auto const low = static_cast<std::int32_t>(static_cast<std::uint32_t>(integer.value));
    // Compared as signed 64-bit numbers: 0xFFFFFFFFFFFFFFFF is -1 and passes, while
    // 0x00000000FFFFFFFF is 4294967295, differs from its low half's -1 and throws.
    if (static_cast<std::int64_t>(integer.value) != low)
        throw std::system_error(registry_error_invalid_data, std::system_category());
    return low;
}

registry_string_shape registry_string_shape_of(std::uint32_t type, std::uint32_t size) {
    if (type != registry_type_string && type != registry_type_expand_string)
        return registry_string_shape::not_a_string;
    // UTF-16 units take 2 bytes, so an odd size cannot be whole text.
    if (size % 2 != 0) return registry_string_shape::not_a_string;
    return size == 0 ? registry_string_shape::empty : registry_string_shape::needs_data;
}

std::optional<std::wstring> registry_string_from_units(std::wstring_view units) {
    if (units.empty() || units.back() != L'\0') return std::nullopt;
    units.remove_suffix(1);
    return std::wstring(units);
}

}  // namespace kiv
