// Stand-in of the DirectX setup library DSetup.dll: the three calls that the
// installer makes, answered as a test chooses in DSetup.answers.txt beside the
// library, each call recorded in DSetup.calls.txt there (the file formats are
// in stand_in_names.h). Built twice: with the setup calls and, as
// DSETUP_VERSION_ONLY, with the version query alone.
#include "tools/stand_ins/stand_in_names.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The progress reason of the engine's callback.
constexpr DWORD progress_reason = 18;

using setup_callback = DWORD(WINAPI*)(DWORD reason, DWORD message_type, char* message, char* name,
                                      void* info);

setup_callback chosen_callback = nullptr;

std::wstring beside_library(wchar_t const* name) {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<wchar_t const*>(&beside_library), &self);
    wchar_t path[MAX_PATH + 1] = {};
    GetModuleFileNameW(self, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + name;
}

// The answer `name` of the answers file, read with base `base`; `fallback`
// when the file or the line is absent.
long answer(char const* name, int base, long fallback) {
    FILE* file = _wfopen(beside_library(DSETUP_STAND_IN_ANSWERS).c_str(), L"r");
    if (!file) return fallback;
    long value = fallback;
    char line[128];
    std::size_t const length = std::strlen(name);
    while (std::fgets(line, sizeof line, file)) {
        if (!std::strncmp(line, name, length) && line[length] == '=') {
            value = std::strtol(line + length + 1, nullptr, base);
            break;
        }
    }
    std::fclose(file);
    return value;
}

void record(std::string const& line) {
    if (FILE* file = _wfopen(beside_library(DSETUP_STAND_IN_CALLS).c_str(), L"ab")) {
        std::fputs((line + "\n").c_str(), file);
        std::fclose(file);
    }
}

std::string utf8(wchar_t const* text) {
    if (!text) return "(null)";
    int const size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

}  // namespace

extern "C" {

__declspec(dllexport) INT WINAPI DirectXSetupGetVersion(DWORD* version, DWORD* revision) {
    record("GetVersion");
    if (version) *version = static_cast<DWORD>(answer("version", 16, 0x40009));
    if (revision) *revision = static_cast<DWORD>(answer("revision", 10, 904));
    return static_cast<INT>(answer("get_version", 10, 1));
}

#ifndef DSETUP_VERSION_ONLY
__declspec(dllexport) INT WINAPI DirectXSetupSetCallback(setup_callback callback) {
    chosen_callback = callback;
    record(std::string("SetCallback ") + (callback ? "1" : "0"));
    return 0;
}

__declspec(dllexport) INT WINAPI DirectXSetupW(HWND owner, wchar_t* source_folder, DWORD flags) {
    std::string answers;
    long const progress_calls = answer("progress", 10, 3);
    for (long i = 0; i < progress_calls && chosen_callback; ++i) {
        char message[] = "Installing";
        char name[] = "d3dx9_43";
        DWORD const reply = chosen_callback(progress_reason, 0, message, name, nullptr);
        answers += (answers.empty() ? "" : ",") + std::to_string(reply);
    }
    char flag_text[16];
    std::snprintf(flag_text, sizeof flag_text, "%lx", static_cast<unsigned long>(flags));
    record(std::string("Setup ") + flag_text + " " + (answers.empty() ? "-" : answers) + " " +
           (owner ? "owner " : "no-owner ") + utf8(source_folder));
    return static_cast<INT>(answer("result", 10, 0));
}
#endif

}  // extern "C"
