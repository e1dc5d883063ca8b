// The payload tool's entry point: arguments in, exit code out.
#include "tools/payload_tool/payload_tool.h"
#include "winsys/utf8_text.h"

#include <iostream>
#include <stdexcept>

#ifdef _WIN32
// The arguments arrive as UTF-16 and need no conversion. Dropping argv[0] makes the command the
// first element.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::wstring> arguments(argv + 1, argv + argc);
    return run_payload_tool(arguments, std::cout, std::cerr);
}
#else
// A conversion failure returns 2, the code of a usage error, before run_payload_tool is reached.
int main(int argc, char** argv) {
    std::vector<std::wstring> arguments;
    try {
        for (int i = 1; i < argc; ++i) arguments.push_back(kiv::utf8_to_wide(argv[i]));
    } catch (std::invalid_argument const&) {
        std::cerr << "error: the arguments are not UTF-8\n";
        return 2;
    }
    return run_payload_tool(arguments, std::cout, std::cerr);
}
#endif
