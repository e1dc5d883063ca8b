/*
 * Creates the one session on first use and reports the installed state.
 */
#include "install/install_session.h"

#include "product/application_id.h"
install_session::install_session() : setup_mutex(application_id()) {}

std::int32_t install_session::installed_state_and_text(std::wstring* text_out) const {
    // In the other states *text_out keeps what the caller put there.
    if (text_out && (installed_state == newer_installed || installed_state == older_installed))
        *text_out = installed_version_text;
    return installed_state;
}

install_session& get_session() {
    static install_session session;
    return session;
}
