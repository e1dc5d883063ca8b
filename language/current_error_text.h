// The system's message for an error code in the installer's current
// language (see error_text in winsys/error_text.h for the fallbacks).
#pragma once

#include "winsys/error_text.h"

#include <cstdint>
#include <string>

std::wstring error_text(std::uint32_t code);
