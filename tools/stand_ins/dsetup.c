/* Stand-in of the DirectX setup library DSetup.dll: the three calls that the
   installer makes, answered as a test chooses in DSetup.answers.txt beside the
   library, each call recorded in DSetup.calls.txt there (the file formats are
   in stand_in_names.h). Built twice: with the setup calls and, as
   DSETUP_VERSION_ONLY, with the version query alone. Plain C on the system's
   C library only, so that loading and freeing it again and again leaves
   nothing behind in the process. */
#include "tools/stand_ins/stand_in_names.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The progress reason of the engine's callback. */
#define PROGRESS_REASON 18

typedef DWORD(WINAPI* setup_callback)(DWORD reason, DWORD message_type, char* message, char* name, void* info);

static setup_callback chosen_callback;

/* `name` in the library's own folder. */
static void beside_library(wchar_t const* name, wchar_t* path, DWORD size) {
    HMODULE self = NULL;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       (wchar_t const*)(void*)&beside_library, &self);
    DWORD length = GetModuleFileNameW(self, path, size);
    while (length > 0 && path[length - 1] != L'\\') --length;
    path[length] = L'\0';
    wcsncat(path, name, size - length - 1);
}

/* The answer `name` of the answers file, read with base `base`; `fallback`
   when the file or the line is absent. */
static long answer(char const* name, int base, long fallback) {
    wchar_t path[MAX_PATH + 1];
    beside_library(DSETUP_STAND_IN_ANSWERS, path, MAX_PATH);
    FILE* file = _wfopen(path, L"r");
    if (!file) return fallback;
    long value = fallback;
    char line[128];
    size_t const length = strlen(name);
    while (fgets(line, sizeof line, file)) {
        if (!strncmp(line, name, length) && line[length] == '=') {
            value = strtol(line + length + 1, NULL, base);
            break;
        }
    }
    fclose(file);
    return value;
}

static void record(char const* line) {
    wchar_t path[MAX_PATH + 1];
    beside_library(DSETUP_STAND_IN_CALLS, path, MAX_PATH);
    FILE* file = _wfopen(path, L"ab");
    if (!file) return;
    fputs(line, file);
    fputs("\n", file);
    fclose(file);
}

__declspec(dllexport) INT WINAPI DirectXSetupGetVersion(DWORD* version, DWORD* revision) {
    record("GetVersion");
    if (version) *version = (DWORD)answer("version", 16, 0x40009);
    if (revision) *revision = (DWORD)answer("revision", 10, 904);
    return (INT)answer("get_version", 10, 1);
}

#ifndef DSETUP_VERSION_ONLY
__declspec(dllexport) INT WINAPI DirectXSetupSetCallback(setup_callback callback) {
    chosen_callback = callback;
    record(callback ? "SetCallback 1" : "SetCallback 0");
    return 0;
}

__declspec(dllexport) INT WINAPI DirectXSetupW(HWND owner, wchar_t* source_folder, DWORD flags) {
    char answers[512] = "";
    long const progress_calls = answer("progress", 10, 3);
    for (long i = 0; i < progress_calls && chosen_callback; ++i) {
        char message[] = "Installing";
        char name[] = "d3dx9_43";
        DWORD const reply = chosen_callback(PROGRESS_REASON, 0, message, name, NULL);
        size_t const used = strlen(answers);
        if (used + 16 < sizeof answers) snprintf(answers + used, 16, "%s%lu", used ? "," : "", (unsigned long)reply);
    }
    char folder[3 * MAX_PATH + 1] = "(null)";
    if (source_folder) WideCharToMultiByte(CP_UTF8, 0, source_folder, -1, folder, sizeof folder, NULL, NULL);
    /* The real engine loads its companion by its bare name. */
    HMODULE companion = LoadLibraryW(DSETUP_STAND_IN_COMPANION);
    int const companion_found = companion && GetProcAddress(companion, "dsetup_companion_marker");
    if (companion) FreeLibrary(companion);
    char line[sizeof answers + sizeof folder + 64];
    snprintf(line, sizeof line, "Setup %lx %s %s %s %s", (unsigned long)flags, answers[0] ? answers : "-",
             owner ? "owner" : "no-owner", companion_found ? "companion" : "no-companion", folder);
    record(line);
    return (INT)answer("result", 10, 0);
}
#endif
