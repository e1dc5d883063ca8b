// The decisions of the DirectX runtime update that need no Windows: whether
// the machine's DirectX is recent enough for the setup engine, what its
// result means, whether the update is left out, and the check that finds a
// 64-bit D3DX9_43.dll in the 32-bit system folder.
#pragma once

#include "records/log_record.h"

#include <cstdint>
#include <string_view>
#include <vector>

// What the engine is asked to install: DSETUP_DXCORE | DSETUP_DDRAWDRV |
// DSETUP_DSOUNDDRV.
inline constexpr std::uint32_t directx_setup_flags = 0x10018;
// The reason code of the engine's progress messages.
inline constexpr std::uint32_t directx_progress_reason = 18;

// The engine is used only on a machine whose DirectX reports at least 4.09,
// revision 903 (DirectX 9.0c).
bool directx_version_sufficient(std::uint32_t version, std::uint32_t revision) noexcept;

// DSETUPERR_SUCCESS (0) and DSETUPERR_SUCCESS_RESTART (1) are success; the
// engine's negative error codes and anything else are failure.
bool directx_setup_succeeded(int result) noexcept;

// An earlier installation whose log records a completed DirectX update makes
// the update unnecessary, unless the same version is installed again.
bool skip_directx_update(std::int32_t installed_state, std::vector<kiv::log_record> const& old_records) noexcept;

// Whether `bytes` (a file's first bytes, or the whole file) begin a 64-bit
// Windows image: "MZ", then at the offset stored at byte 60 "PE\0\0" and,
// 24 bytes further, the optional-header magic 0x20B. A file shorter than 64
// bytes, or one that ends less than 248 bytes after that offset, is not
// taken for one.
bool is_64_bit_image(std::string_view bytes) noexcept;
