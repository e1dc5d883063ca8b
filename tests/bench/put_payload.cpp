// Puts another payload into a copy of the setup program, in the place of the
// one it was built with, for scripts/bench-install.sh:
//   put_payload SETUP.exe PAYLOAD.bz2 OUT.exe
// The payload resource (type 260, name 134) is replaced in every language
// the program has it in. The copy's signature is no longer valid.
#include "winsys/kernel_handle.h"

#include <windows.h>

#include <cstdio>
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
    // Mapped, not read: a payload of hundreds of megabytes is copied once
    // more by the resource update.
    kiv::kernel_handle const file(
        CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    kiv::kernel_handle const mapping(file && GetFileSizeEx(file.get(), &size) && size.QuadPart > 0
                                         ? CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr)
                                         : nullptr);
    void* const payload = mapping ? MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0) : nullptr;
    std::vector<WORD> languages = payload_languages(argv[1]);
    if (!payload || languages.empty() || !CopyFileW(argv[1], argv[3], FALSE)) {
        std::fwprintf(stderr, L"error: no payload, no payload resource or no copy\n");
        return 1;
    }
    HANDLE const update = BeginUpdateResourceW(argv[3], FALSE);
    bool ok = update != nullptr;
    for (WORD language : languages)
        ok = ok && UpdateResourceW(update, MAKEINTRESOURCEW(payload_type), MAKEINTRESOURCEW(payload_name), language,
                                   payload, static_cast<DWORD>(size.QuadPart));
    if (!update || !EndUpdateResourceW(update, !ok) || !ok) {
        std::fwprintf(stderr, L"error: the resource could not be replaced (%lu)\n", GetLastError());
        return 1;
    }
    return 0;
}
