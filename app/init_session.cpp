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
#include "earlier_installation/earlier_installation.h"
#include "undo/interrupted_runs.h"
#include "winsys/stop_point.h"
#include "product/run_report.h"
#include "winsys/access_token.h"
#include "language/current_error_text.h"
#include "winsys/known_folders.h"
#include "language/language.h"

namespace {

// A refusal with the system's text for `code`: a box for the wizard, a line
// of the report for an unattended run.
void refuse_with_error(session_start const& how, std::uint32_t code) {
    if (how.report)
        how.report->line(error_text(code));
    else
        error_box(code);
}

// A refusal with a text of ours, the same way.
void refuse_with_warning(session_start const& how, std::wstring const& text) {
    if (how.report)
        how.report->line(text);
    else
        message_box(text, installer_long_title(), MB_OK | MB_ICONWARNING);
}

}  // namespace

start_result init_session(session_start const& how) {
    install_session& session = get_session();
    if (!sse2_present()) {
        refuse_with_error(how, static_cast<std::uint32_t>(E_UNEXPECTED));
        return start_result::refused;
    }
    // Another setup program of the product is running.
    if (!session.setup_mutex.try_lock()) {
        refuse_with_error(how, ERROR_BUSY);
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
        refuse_with_warning(how, load_text(1126));
        return start_result::refused;
    }
    if (how.report) {
        // Nobody can close the product: the run ends.
        if (std::optional<std::wstring> const running = running_product_text()) {
            how.report->line(*running);
            return start_result::refused;
        }
    } else if (!wait_for_product_to_end(installer_long_title())) {
        return start_result::refused;
    }
    // A run that a stop interrupted is finished before the earlier
    // installation is looked at: it may be that installation's update.
    session.finished_runs = kiv::finish_interrupted_runs();
    if (how.report)
        for (auto const& line : session.finished_runs) how.report->line(line);
    kiv::stop_point("recovered");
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
