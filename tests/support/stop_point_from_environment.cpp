// The stop points of the test build of the setup program: with
// LUMENIX_STOP_AT=<step> or <step>#<n> in its environment, the program ends
// itself at once (TerminateProcess, exit code 99) the first or the n-th time
// it reaches that step, as if it were killed there: nothing after it runs,
// no destructor, no clean-up.
#include "winsys/stop_point.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace kiv {

void stop_point(char const* step) {
    static std::map<std::string, int> reached;
    char const* wanted = std::getenv("LUMENIX_STOP_AT");
    if (!wanted) return;
    std::string const text = wanted;
    std::size_t const hash = text.find('#');
    std::string const name = text.substr(0, hash);
    int const count = hash == std::string::npos ? 1 : std::atoi(text.c_str() + hash + 1);
    if (name == step && ++reached[name] == count) TerminateProcess(GetCurrentProcess(), 99);
}

}  // namespace kiv
