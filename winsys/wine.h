// Whether the program runs under Wine rather than Windows.
#pragma once

namespace kiv {

// True when ntdll exports Wine's version function. Used only where Wine is
// known to report something different from what it provides.
bool running_on_wine();

}  // namespace kiv
