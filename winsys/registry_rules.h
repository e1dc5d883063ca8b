// What the registry helpers make of a value's type, size and data. Kept apart
// from the Windows calls so that the rules can be checked on any system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kiv {

// Value types, numbered as Windows numbers them.
inline constexpr std::uint32_t registry_type_string = 1;         // REG_SZ
inline constexpr std::uint32_t registry_type_expand_string = 2;  // REG_EXPAND_SZ
inline constexpr std::uint32_t registry_type_binary = 3;         // REG_BINARY
inline constexpr std::uint32_t registry_type_dword = 4;          // REG_DWORD
inline constexpr std::uint32_t registry_type_qword = 11;         // REG_QWORD

// ERROR_INVALID_DATA: an integer value whose size contradicts its type.
inline constexpr int registry_error_invalid_data = 13;

// The result of an integer read.
struct registry_integer {
    enum kind_type : std::uint8_t {
        absent,  // no value, or a value of another type
        dword,   // REG_DWORD: `value` holds it in its low half
        qword,   // REG_QWORD
    };
    kind_type kind = absent;
    std::uint64_t value = 0;
};

// The data size an integer value of `type` must have: 4 for REG_DWORD, 8 for
// REG_QWORD, 0 for a type that is no integer (read as absent).
std::uint32_t registry_integer_size(std::uint32_t type);

// An integer as a signed 32-bit number: nullopt when absent. A QWORD outside
// the 32-bit range throws std::system_error(ERROR_INVALID_DATA).
std::optional<std::int32_t> registry_int32(registry_integer integer);

// What a string read makes of a value's type and byte size before it reads
// the data.
enum class registry_string_shape {
    not_a_string,  // wrong type or an odd size: the read gives false
    empty,         // 0 bytes: the empty string
    needs_data,    // read the data, then registry_string_from_units
};
registry_string_shape registry_string_shape_of(std::uint32_t type, std::uint32_t size);

// The string held by a value's data, as UTF-16 units: the units without the
// final NUL (earlier NULs stay); nullopt when the last unit is not NUL.
std::optional<std::wstring> registry_string_from_units(std::wstring_view units);

}  // namespace kiv
