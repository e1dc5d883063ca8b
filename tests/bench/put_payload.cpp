// Puts another payload into a copy of the setup program, in the place of the
// one it was built with, for scripts/bench-install.sh:
//   put_payload SETUP.exe PAYLOAD.bz2 OUT.exe
// The payload resource (type 260, name 134) is replaced in every language
// the program has it in. The copy's signature is no longer valid.
#include "winsys/kernel_handle.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr WORD payload_type = 260;
constexpr WORD payload_name = 134;

BOOL CALLBACK collect_language(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR found) {
    reinterpret_cast<std::vector<WORD>*>(found)->push_back(language);
    return TRUE;
}

std::vector<WORD> payload_languages(wchar_t const* program) {
    std::vector<WORD> languages;
    HMODULE const module = LoadLibraryExW(program, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return languages;
    EnumResourceLanguagesW(module, MAKEINTRESOURCEW(payload_type), MAKEINTRESOURCEW(payload_name), collect_language,
                           reinterpret_cast<LONG_PTR>(&languages));
    FreeLibrary(module);
    return languages;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fwprintf(stderr, L"usage: put_payload SETUP.exe PAYLOAD.bz2 OUT.exe\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    std::vector<char> const payload((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<WORD> languages = payload_languages(argv[1]);
    if (payload.empty() || languages.empty() || !CopyFileW(argv[1], argv[3], FALSE)) {
        std::fwprintf(stderr, L"error: no payload, no payload resource or no copy\n");
        return 1;
    }
    HANDLE const update = BeginUpdateResourceW(argv[3], FALSE);
    bool ok = update != nullptr;
    for (WORD language : languages)
        ok = ok && UpdateResourceW(update, MAKEINTRESOURCEW(payload_type), MAKEINTRESOURCEW(payload_name), language,
                                   const_cast<char*>(payload.data()), static_cast<DWORD>(payload.size()));
    if (!update || !EndUpdateResourceW(update, !ok) || !ok) {
        std::fwprintf(stderr, L"error: the resource could not be replaced (%lu)\n", GetLastError());
        return 1;
    }
    return 0;
}
