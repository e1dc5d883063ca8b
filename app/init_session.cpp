#include "app/session.h"
#include "app/startup.h"

bool init_session() {
    install_session& session = get_session();
    if (!sse2_present()) return false;
    // Another setup program of the product is running: the user is told
    // (ERROR_BUSY) once message boxes exist; the start ends here either way.
    if (!session.setup_mutex.try_lock()) return false;
    session.advanced_mode = false;
    return true;
}
