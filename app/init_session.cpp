#include "app/session.h"
#include "app/startup.h"

bool init_session() {
    install_session& session = get_session();
    if (!sse2_present()) return false;
    session.advanced_mode = false;
    return true;
}
