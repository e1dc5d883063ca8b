// LumenixSetup.exe loaded for its resources only, once for all tests.
#pragma once

#include "support/test_paths.h"

#include <windows.h>

// The first call loads the module and the static's destructor frees it at program exit, so callers
// must not free the handle. A failed load is not retried: each call then returns null.
inline HMODULE setup_module() {
    struct loaded_module {
        HMODULE handle = LoadLibraryExW(setup_program_path().c_str(), nullptr,
                                        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        loaded_module() = default;
        loaded_module(loaded_module const&) = delete;
        loaded_module& operator=(loaded_module const&) = delete;
        ~loaded_module() {
            if (handle)
                FreeLibrary(handle);
        }
    };
    static loaded_module module;
    return module.handle;
}
