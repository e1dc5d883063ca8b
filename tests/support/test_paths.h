// Paths of the test programs' own files.
#pragma once

#include "winsys/module_path.h"

#include <string>

// A file of tests/fixtures in the build tree, next to the running test program.
inline std::wstring fixture_path(std::wstring const& name) {
    std::wstring self = kiv::module_file_name(nullptr);
    return self.substr(0, self.find_last_of(L'\\') + 1) + L"fixtures\\" + name;
}

// A program built next to the test programs.
inline std::wstring built_program_path(std::wstring const& name) {
    std::wstring self = kiv::module_file_name(nullptr);
    return self.substr(0, self.find_last_of(L'\\') + 1) + name;
}

// The setup program built next to the test programs.
inline std::wstring setup_program_path() { return built_program_path(L"LumenixSetup.exe"); }

// A stand-in of the product's own programs (tools/stand_ins), built next to
// the test programs.
inline std::wstring stand_in_path(std::wstring const& name) {
    return built_program_path(L"stand_ins\\" + name);
}
