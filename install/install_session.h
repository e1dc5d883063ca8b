// The installer session: the one process-wide object that holds what start-up
// found of an earlier installation, the user's choices and the state of the
// installation run. The installation procedure, the pages and the start-up
// reach it through get_session(); the start-up fills it (app/init_session.h).
#pragma once

#include "earlier_installation/installed_state.h"
#include "product/setup_lock.h"
#include "undo/uninstall_log.h"

#include <cstdint>
#include <string>
#include <vector>

class install_session {
public:
    // Creates the setup lock (not owned yet); every other member starts at
    // its default.
    install_session();
    install_session(install_session const&) = delete;
    install_session& operator=(install_session const&) = delete;

    // The value of installed_state; for a newer or an older installed product
    // also copies its version text into *text_out when it is given.
    std::int32_t installed_state_and_text(std::wstring* text_out) const;

    // The one-setup-at-a-time lock and the product's setup mutex
    // (product/setup_lock.h); owned once the start-up has taken it.
    kiv::setup_lock setup_mutex;

    // Plain members: the pages and the installation procedure read and write
    // them directly.
    std::wstring install_folder;
    std::wstring shortcut_folder;
    std::wstring work_folder;
    bool start_menu_shortcut = true;
    bool desktop_shortcut = true;
    bool advanced_mode = false;
    // The previous installation's log as read at start, and the records of
    // this run.
    kiv::uninstall_log uninstall_log;
    bool installation_done = false;
    std::uint64_t installed_version = 0;
    std::int32_t installed_state = not_installed;
    std::wstring installed_version_text;
    // What the start-up did about runs that a stop interrupted, for the log
    // box (undo/interrupted_runs.h).
    std::vector<std::wstring> finished_runs;
};

install_session& get_session();
