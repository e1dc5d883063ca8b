#include "product/startup.h"

#include "product/application_id.h"
#include "product/shared_objects.h"
#include "winsys/common_controls.h"
#include "winsys/error_text.h"
#include "winsys/system_library.h"
#include "winsys/wine.h"

#include <commctrl.h>
#include <shlwapi.h>

#include <cstdlib>
#include <locale>
#include <string>

namespace {

bool processor_checked = false;

// The only text shown before the string tables can be used.
constexpr wchar_t incompatible_processor_text[] =
    L"This Version is not compatible with your Configuration.\n\n"
    L"Cette version n'est pas compatible avec votre configuration.\n\n"
    L"Diese Version ist nicht mit Ihrer Konfiguration kompatibel.";

[[noreturn]] void initialization_error() {
    MessageBoxW(nullptr, L"Initialization Error", nullptr,
                MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
    std::exit(-11);
}

// The standard library's global locale follows the user's locale for
// collation, classification, money and time; numbers stay classic.
bool set_global_locale() {
    wchar_t wide_name[LOCALE_NAME_MAX_LENGTH] = {};
    std::string name;
    if (LCIDToLocaleName(LOCALE_USER_DEFAULT, wide_name, LOCALE_NAME_MAX_LENGTH, 0) > 0)
        for (wchar_t const* c = wide_name; *c; ++c) name += static_cast<char>(*c);
    _configthreadlocale(_DISABLE_PER_THREAD_LOCALE);
    constexpr auto categories =
        std::locale::collate | std::locale::ctype | std::locale::monetary | std::locale::time;
    std::locale global = std::locale::classic();
    try {
        global = std::locale(std::locale::classic(), std::locale(name), categories);
    } catch (std::exception const&) {
        // The name is not one the run time knows: the classic locale alone.
        global = std::locale(std::locale::classic(), std::locale::classic(), categories);
    }
    std::locale::global(global);
    return std::has_facet<std::ctype<char>>(std::locale());
}

BOOL CALLBACK run_time_environment_once(INIT_ONCE*, void*, void**) {
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    return set_global_locale() ? TRUE : FALSE;
}

// Wine has one common-controls library, which serves the 6.0 assembly of our
// manifest but reports version 5.81 whatever the activation context.
bool common_controls_usable() {
    return common_controls_version() >= 0x60000 || kiv::running_on_wine();
}

BOOL CALLBACK window_library_once(INIT_ONCE*, void*, void**) {
    set_error_code_translator(exception_error_code);
    if (!common_controls_usable()) return FALSE;
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                  ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_LINK_CLASS};
    kiv::init_common_controls(controls);
    application_id();
    // This process now counts as a running process of the product.
    product_instance_counter();
    return TRUE;
}

// Before any other static object of the program is constructed, libraries
// loaded by name come from the system folder only. The libraries imported at
// start are known DLLs; the others are delay-loaded and so come later. Where
// Windows can, the process also ignores junctions that non-administrators made.
struct library_search {
    library_search() {
        kiv::restrict_library_search();
        kiv::enforce_redirection_trust();
    }
} const library_search_instance __attribute__((init_priority(101)));

// The three initialisers, in order. They live in this one file so that their
// order is the order of definition.
struct processor_check {
    processor_check() {
        if (!IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE)) {
            MessageBoxW(nullptr, incompatible_processor_text, nullptr, MB_ICONERROR);
            ExitProcess(1);
        }
        processor_checked = true;
    }
} const processor_check_instance;

struct run_time_environment {
    run_time_environment() { ensure_run_time_environment(); }
} const run_time_environment_instance;

struct window_library {
    window_library() { ensure_window_library(); }
} const window_library_instance;

}  // namespace

bool sse2_present() { return processor_checked; }

void ensure_run_time_environment() {
    static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
    if (!InitOnceExecuteOnce(&once, run_time_environment_once, nullptr, nullptr))
        initialization_error();
}

void ensure_window_library() {
    static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
    if (!InitOnceExecuteOnce(&once, window_library_once, nullptr, nullptr))
        initialization_error();
}

DWORD common_controls_version() {
    HMODULE const module = kiv::common_controls_library();
    if (!module) return 0;
    DWORD version = 0;
    auto get_version = reinterpret_cast<DLLGETVERSIONPROC>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetVersion")));
    DLLVERSIONINFO info{};
    info.cbSize = sizeof info;
    if (get_version && SUCCEEDED(get_version(&info)))
        version = info.dwMajorVersion * 65536 + info.dwMinorVersion;
    return version;
}
