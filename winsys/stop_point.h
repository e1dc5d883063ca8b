// Named places in the installation and the uninstallation where a test
// build of the program ends its own process at once, as a kill or a power
// cut would end it there. The programs people run do nothing at them.
#pragma once

namespace kiv {

void stop_point(char const* step);

}  // namespace kiv
