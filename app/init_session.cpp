#include "app/init_session.h"

#include "app/installed_product.h"
#include "install/install_session.h"
#include "product/message_box.h"
#include "product/product.h"
#include "product/product_path.h"
#include "product/running_product.h"
#include "product/shared_objects.h"
#include "product/startup.h"
#include "product/texts.h"
#include "records/earlier_installation.h"
#include "winsys/access_token.h"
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
    // The first language: the user's own when the product exists in it,
    // then the one an earlier installation was made in.
    kiv::set_language(kiv::user_language_index(kiv::product_language_set));
    session.advanced_mode = false;
    take_earlier_language();

    if (!kiv::is_administrator()) {
        message_box(load_text(1126), installer_long_title(), MB_OK | MB_ICONWARNING);
        return false;
    }
    if (!wait_for_product_to_end(installer_long_title())) return false;
    examine_installed_product(session, kiv::registered_product_path());
    return set_default_folders(session);
}
