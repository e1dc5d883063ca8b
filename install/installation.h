// The installation procedure: the payload's files, the shortcuts, the
// DirectX update, the uninstall entry, the product path, the registration
// run and the uninstall log file, reported on the install page. A failure
// of the extraction or of the product path record undoes everything the
// run did.
#pragma once

#include "install/install_session.h"
#include "install/installation_page.h"
#include "payload/decoded_payload.h"

#include <string_view>

// Runs the whole installation for the session's choices; true when it ran to
// its end (later steps may have logged "Failed"), false when it stopped and
// was rolled back (the status line then says why).
bool run_installation(installation_page& page, install_session& session);

// Whether runs keep a journal (they do unless a benchmark compares a run
// without one). Returns the previous setting.
bool keep_run_journals(bool keep);

// The payload that run_installation extracts: the program's own resource,
// unless a test puts other bytes in its place (an empty view restores the
// resource). The bytes must stay while installations run. Returns the
// previous substitute.
std::string_view substitute_installation_payload(std::string_view bytes);

// Where the verification keeps the payload's decompressed bytes for the
// extraction: a temporary file (payload/decoded_spool.h), unless a test puts
// another store in its place (an empty maker restores the file). Returns the
// previous maker.
decoded_store_maker replace_decoded_store_maker(decoded_store_maker maker);

// Starts the verification of that payload on a thread of its own, once the
// start-up has passed its checks; an installation run waits for its result
// (and starts it if it has not begun). The result stays for later runs.
void start_payload_verification();
// Cancels a verification still under way and forgets the result: for the
// end of the wizard.
void stop_payload_verification();
// Whether that verification has its result, so that the "started" step will
// not wait for it.
bool payload_verification_finished();
