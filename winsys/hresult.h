// The error values of the late-bound security functions: HRESULTs, thrown as
// a plain long by the Windows code.
#pragma once

#include <cstdint>

namespace kiv {

inline constexpr std::int32_t hresult_unexpected = static_cast<std::int32_t>(0x8000FFFFu);
inline constexpr std::int32_t hresult_not_implemented = static_cast<std::int32_t>(0x80004001u);
inline constexpr std::int32_t hresult_out_of_memory = static_cast<std::int32_t>(0x8007000Eu);
inline constexpr std::int32_t hresult_invalid_argument = static_cast<std::int32_t>(0x80070057u);

// A Windows error number as an HRESULT. Values that already read as an
// HRESULT or as success (0 or below as signed) pass unchanged.
constexpr std::int32_t hresult_from_win32(std::uint32_t error) {
    auto const value = static_cast<std::int32_t>(error);
    if (value <= 0) return value;
    return static_cast<std::int32_t>((error & 0xFFFFu) | 0x80070000u);
}

}  // namespace kiv
