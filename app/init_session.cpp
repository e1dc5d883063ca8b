#include "app/session.h"
#include "app/startup.h"
#include "ui/message_box.h"
#include "winsys/language.h"

bool init_session() {
    install_session& session = get_session();
    if (!sse2_present()) {
        error_box(E_UNEXPECTED);
        return false;
    }
    // Another setup program of the product is running.
    if (!session.setup_mutex.try_lock()) {
        error_box(ERROR_BUSY);
        return false;
    }
    // The first language: the user's own when the product exists in it.
    kiv::set_language(kiv::user_language_index(kiv::product_language_set));
    session.advanced_mode = false;
    return true;
}
