// What the installation scenarios share: the product's traces on the
// machine, and its removal by the installed uninstaller compared with the
// machine before the installation.
#pragma once

#include "../wizard/setup_wizard.h"

#include "product/product.h"
#include "product/shared_objects.h"
#include "product/texts.h"
#include "support/answered_run.h"
#include "support/machine_snapshot.h"
#include "support/scratch_folder.h"
#include "support/setup_module.h"
#include "support/run_log.h"
#include "support/test_paths.h"
#include "tools/stand_ins/stand_in_names.h"
#include "winsys/known_folders.h"
#include "winsys/named_objects.h"
#include "winsys/registry.h"
#include "winsys/utf8_text.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

constexpr int english = 1, german = 2, polish = 15;
constexpr int german_entry = 2, polish_entry = 7;

inline std::wstring text(unsigned id, int language) { return load_text(id, language, setup_module()); }

inline std::wstring const uninstall_key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumenix 8";

inline std::wstring program_files() { return known_folder(FOLDERID_ProgramFilesX86); }
inline std::wstring default_folder() { return program_files() + L"\\Veltrand Works\\Lumenix 8"; }


inline std::optional<std::int32_t> recorded_language() {
    kiv::registry_key const key = kiv::open_key(kiv::registry_root::local_machine, uninstall_key);
    std::int32_t index = 0;
    if (key && kiv::read_int32(key, L"KivLanguage", index)) return index;
    return std::nullopt;
}

inline std::wstring registration_command_line() {
    kiv::registry_key const key = kiv::open_key(kiv::registry_root::current_user, LUMENIX_STAND_IN_KEY);
    std::wstring command;
    if (key) kiv::read_string(key, L"CommandLine", command);
    return command;
}

// The next start of the setup program finds no installed product.
inline void forget_installation() {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, uninstall_key.c_str());
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, L"Software\\Veltrand Works", L"Lumenix 8 Path");
    RegDeleteKeyValueW(HKEY_CURRENT_USER, LUMENIX_STAND_IN_KEY, L"CommandLine");
}

// A fresh path for the log file `name` of an unattended run: outside
// everything the snapshots cover.
inline std::wstring log_path(std::wstring const& name) {
    std::wstring const folder = L"C:\\unattended logs";
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring const path = folder + L"\\" + name + L".log";
    DeleteFileW(path.c_str());
    return path;
}

inline std::wstring shortcut_in(int csidl_folder) {
    wchar_t folder[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl_folder, nullptr, SHGFP_TYPE_CURRENT, folder);
    return std::wstring(folder) + L"\\" + product_full_name() + L".lnk";
}

// Waits until the uninstaller's copy has removed `uninstaller` and ended,
// then compares the machine with `before`. Left aside: the stand-in's own
// record of its registration run, and the copy of the uninstaller that
// removes it (it goes at the next restart).
inline void compare_after_removal(std::wstring const& uninstaller, machine_snapshot const& before,
                                  std::vector<std::wstring> const& extra_folders = {}) {
    // The uninstaller's copy deletes it once it has ended, and then its log
    // and emptied folders; it counts among the product's processes until it
    // is done.
    EXPECT_TRUE(setup_wizard::wait_until([&] { return !exists(uninstaller); }, 90000));
    kiv::instance_counter probe(instance_semaphore_name(L"Lumenix8"));
    EXPECT_TRUE(setup_wizard::wait_until([&] { return probe.count() == 1; }, 90000));
    for (auto const& difference : product_snapshot(extra_folders).differences_from(before)) {
        if (difference.find(L"Lumenix stand-in") != std::wstring::npos ||
            difference.find(L"veltrand_uninstall_") != std::wstring::npos)
            continue;
        ADD_FAILURE() << kiv::wide_to_utf8(difference);
    }
}

