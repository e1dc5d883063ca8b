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
#include "product/text_ids.h"
#include "records/run_report.h"
#include "winsys/access_token.h"
#include "winsys/error_text.h"
#include "winsys/known_folders.h"
#include "winsys/language.h"

namespace {

// A refusal: a box for the wizard, a line of the report for an unattended run.
void refuse(session_start const& how, std::wstring const& text, void (*show)(std::wstring const&)) {
    if (how.report)
        how.report->line(text);
    else
        show(text);
}

void warning_box(std::wstring const& text) { message_box(text, installer_long_title(), MB_OK | MB_ICONWARNING); }

}  // namespace

start_result init_session(session_start const& how) {
    install_session& session = get_session();
    if (!sse2_present()) {
        if (how.report)
            how.report->line(error_text(static_cast<std::uint32_t>(E_UNEXPECTED)));
        else
            error_box(E_UNEXPECTED);
        return start_result::refused;
    }
    // Another setup program of the product is running.
    if (!session.setup_mutex.try_lock()) {
        if (how.report)
            how.report->line(error_text(ERROR_BUSY));
        else
            error_box(ERROR_BUSY);
        return start_result::setup_running;
    }
    // The first language: the user's own when the product exists in it,
    // then the one an earlier installation was made in, then the one the
    // command line names.
    kiv::set_language(kiv::user_language_index(kiv::product_language_set));
    session.advanced_mode = false;
    take_earlier_language();
    if (how.language) kiv::set_language(*how.language);

    if (!kiv::is_administrator()) {
        refuse(how, load_text(1126), warning_box);
        return start_result::refused;
    }
    if (how.report) {
        // Nobody can close the product: the run ends.
        if (count_instances() >= 2) {
            how.report->line(format_text(load_text(text_close_product), product_name));
            return start_result::refused;
        }
    } else if (!wait_for_product_to_end(installer_long_title())) {
        return start_result::refused;
    }
    examine_installed_product(session, kiv::registered_product_path());
    folder_failure_report const report_failure = [&how](HRESULT result) {
        if (how.report)
            how.report->line(error_text(static_cast<std::uint32_t>(result)));
        else
            installer_failure_box(result);
    };
    return set_default_folders(session, report_failure) ? start_result::ready : start_result::refused;
}

bool init_session() { return init_session(session_start{}) == start_result::ready; }
