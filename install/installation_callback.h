// What the installation procedure does with each notification of the
// payload extraction: it records every file in the uninstall log before it
// is written, reports it on the page, and decides which files are left out.
#pragma once

#include "install/installation_page.h"
#include "install/installation_rules.h"
#include "payload/notification.h"
#include "payload/payload_verification.h"
#include "install/wait_cursor.h"

#include <string>
#include <vector>

class install_session;

// The state of one installation run that the procedure shares with its
// callback.
struct installation_run {
    installation_page& page;
    install_session& session;
    payload_verification& verification;  // of the payload being extracted, waited for when it starts
    wait_cursor const& cursor;
    std::wstring main_program_path;  // learnt from the entries as they come
    std::wstring uninstaller_path;
    pump_pacer pacer;  // of the messages let through on progress
};

// Handles one notification, then lets the pending window messages through
// and sets the wait cursor again: after progress only when the pacer says
// it is due, after every other notification always. Throws the "compress" error
// verification_failed when the payload fails its verification.
notification::result handle_notification(installation_run& run, notification const& event);
