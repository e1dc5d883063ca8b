// The uninstaller's entry point: its run, or the "/cleanup" work of its copy
// (see self_removal.h).
#include "uninstaller/self_removal.h"
#include "uninstaller/uninstaller.h"

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace {

std::vector<std::wstring> arguments() {
    std::vector<std::wstring> list;
    int count = 0;
    wchar_t** parsed = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!parsed) return list;
    for (int i = 1; i < count; ++i) list.emplace_back(parsed[i]);
    LocalFree(parsed);
    return list;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR command_line, int) {
    if (auto const order = parse_cleanup_arguments(arguments())) return run_cleanup(*order);
    return run_uninstaller(read_uninstall_command(command_line ? command_line : L""));
}
