/*
 * Gathers facts about the program, the system and the user, and sends them to the trace as the
 * log's first lines; a separate function traces the exit code. A lookup that fails shortens its
 * line or puts "unknown" in it, and the remaining lines still follow.
 */
#include "product/run_header.h"

#include "product/product.h"
#include "winsys/access_token.h"
#include "winsys/registry.h"
#include "winsys/trace.h"

#include <windows.h>

#include <cstdio>
#include <iterator>
#include <string>

namespace {

// The version that Windows reports about itself, which GetVersionExW may
// hide from a program that does not declare the newest systems.
std::wstring windows_version() {
    using get_version = LONG(WINAPI*)(OSVERSIONINFOW*);
    OSVERSIONINFOW info{};
    // RtlGetVersion reads the size to know which form of the structure it was given, so it is set
    // before the call.
    info.dwOSVersionInfoSize = sizeof info;
    // ntdll is mapped into every process and never looked up on a path.
    auto const rtl_get_version = reinterpret_cast<get_version>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    if (!rtl_get_version || rtl_get_version(&info) != 0) return L"unknown";
    wchar_t text[64] = {};
    // Three 32-bit numbers of at most ten digits and two dots make 32 characters, which fit the
    // buffer.
    std::swprintf(text, std::size(text), L"%lu.%lu.%lu", info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber);
    return text;
}

std::wstring language_text(LCID lcid) {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    wchar_t text[32] = {};
    // Only the language identifier is printed, without the sort order: German (Germany) gives
    // "0x0407", and "0x0407 (de-DE)" once its name is found below.
    std::swprintf(text, std::size(text), L"0x%04lX", static_cast<unsigned long>(LANGIDFROMLCID(lcid)));
    if (LCIDToLocaleName(lcid, name, LOCALE_NAME_MAX_LENGTH, 0) > 0) return std::wstring(text) + L" (" + name + L")";
    return text;
}

}  // namespace

void trace_run_header(std::wstring_view program) {
    wchar_t version[64] = {};
    std::swprintf(version, std::size(version), L"%u.%u.%u.%u", static_cast<unsigned>(product_version_number >> 48),
                  static_cast<unsigned>(product_version_number >> 32 & 0xFFFF),
                  static_cast<unsigned>(product_version_number >> 16 & 0xFFFF),
                  static_cast<unsigned>(product_version_number & 0xFFFF));
    kiv::trace_info(product_full_name() + L" " + std::wstring(program) + L", version " + version);
    kiv::trace_info(std::wstring(L"Command line: ") + GetCommandLineW());
    kiv::trace_info(L"Windows " + windows_version() +
                    (kiv::registry_views_are_separate()
                         ? L", 64-bit: the program sees the 32-bit registry view and its folders"
                         : L", 32-bit"));
    kiv::trace_info(kiv::is_administrator() ? L"Running with administrator rights"
                                            : L"Running without administrator rights");
    // The display language comes as a bare language identifier, so it gets the default sort order
    // to become the LCID that language_text takes.
    kiv::trace_info(L"User's display language " + language_text(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT)) +
                    L", user's locale " + language_text(GetUserDefaultLCID()));
}

void trace_exit_code(int code) {
    // Every code but 0 is a warning, even 3010, which reports a finished run that needs a restart.
    kiv::trace(code == 0 ? kiv::trace_level::info : kiv::trace_level::warning,
               L"Exit code " + std::to_wstring(code));
}
