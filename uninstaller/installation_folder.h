// Whether the uninstaller may act at all: only from the installation folder
// that the machine's registry names, and only when that folder is kept by
// the administrators. Anyone can copy the genuine, signed uninstaller with a
// log of their own into a folder they can write and have an administrator
// start it there; such a log would name what to delete. The decision is a
// plain function of what was found, the finding is Windows's.
#pragma once

#include <string>
#include <vector>

#ifdef _WIN32
#include "winsys/kernel_handle.h"
#endif

enum class folder_verdict {
    accepted,        // the registered installation folder, kept by the administrators
    not_registered,  // not the folder that the machine's registry names (or it cannot be held)
    not_kept,        // that folder, but others than the administrators may change it
};

// `own_folder`: the final path of the folder the uninstaller runs from;
// `registered`: the final paths of the folders that the machine's registry
// names (empty ones are ignored); `kept`: whether the administrators keep
// `own_folder` (kiv::kept_by_administrators for its contents). The folders
// are compared as normal absolute paths, ignoring case.
folder_verdict judge_installation_folder(std::wstring const& own_folder, std::vector<std::wstring> const& registered,
                                         bool kept);

#ifdef _WIN32
// The uninstaller's own folder, held for the whole run.
struct installation_folder {
    folder_verdict verdict = folder_verdict::not_registered;
    // The folder opened as itself (never through a link at its end), without
    // delete sharing, so that neither it nor a folder above it can be renamed
    // while the run lasts; without DELETE access, which renames into it (the
    // log written again) would conflict with. Null when it cannot be opened.
    kiv::kernel_handle handle;
    // Its final path (kiv::final_path): every path to the same folder gives
    // the same text; the module's folder as it stands when it cannot be had.
    std::wstring path;
};

// Holds the folder of the program `module` and judges it: against the folder
// of the uninstaller that the product's Uninstall key names
// ("UninstallString") and the folder of the registered program path (the
// maker's key), both of the machine's registry, each taken by its final
// path; and by the rights read from the held handle
// (kiv::folder_kept_by_administrators for guarded_rights::contents).
installation_folder hold_installation_folder(std::wstring const& module);
#endif
