// The check that a folder chosen for the installation passes before anything
// is written: the wizard's options page and the unattended run's /D= apply
// it, and a folder that fails it is named with its reason instead of failing
// the installation later.
#pragma once

#include "install/folder_rules.h"

#include <string>

// folder_rules.h's check_folder_text, with the room that the installation's
// files need, then whether the folder's drive exists on this computer.
folder_check check_install_folder(std::wstring const& folder);

// What the user is told of a refused folder, in the current language: the
// folder, then the reason ("The folder ... cannot be used ..." and, after
// `separator`, why).
std::wstring install_folder_refusal(std::wstring const& folder, folder_check const& check,
                                    std::wstring const& separator);
