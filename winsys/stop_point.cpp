// The programs' own definition: nothing happens at a stop point. A test
// build links a definition of its own in its place.
#include "winsys/stop_point.h"

namespace kiv {

void stop_point(char const*) {}

}  // namespace kiv
