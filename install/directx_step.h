// The DirectX runtime update of the installation: step 8 of the procedure.
#pragma once

#include "install/install_session.h"
#include "install/installation_page.h"

// Loads the DirectX setup engine from the session's working folder and, when
// it is usable and the update is not left out (an earlier installation did
// it and this is no reinstallation of the same version), shows "Updating
// DirectX...", records the update in the uninstall log, runs the engine and
// logs "OK" or "Failed". An unusable engine leaves no trace. Never throws.
void run_directx_step(installation_page& page, install_session& session);
