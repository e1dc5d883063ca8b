// What the tests of the installation records share: a folder of the test,
// the program's temporary folder redirected into a second one (where the
// backups go), and an uninstall log.
#pragma once

#include "undo/uninstall_log.h"
#include "support/scratch_folder.h"

#include <set>

struct records_fixture {
    scratch_folder folder;
    scratch_folder temp;
    temp_folder_redirect redirect{temp.path()};
    kiv::uninstall_log log;

    // The names in the temporary folder.
    std::set<std::wstring> temp_files() const {
        std::set<std::wstring> names;
        for (auto const& entry : std::filesystem::directory_iterator(kiv::native_path(temp.path())))
            names.insert(kiv::wide_path(entry.path().filename()));
        return names;
    }
};
