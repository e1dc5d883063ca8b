#include "app/languages.h"
#include "app/session.h"
#include "app/startup.h"
#include "ui/message_box.h"

bool init_session() {
    install_session& session = get_session();
    if (!sse2_present()) {
        // Before a language is chosen the installer speaks the language
        // state's first one, French.
        error_box(E_UNEXPECTED, language_langid(french_index));
        return false;
    }
    // Another setup program of the product is running.
    if (!session.setup_mutex.try_lock()) return false;
    session.advanced_mode = false;
    return true;
}
