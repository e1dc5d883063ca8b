/*
 * Runs the optional DirectX update between two log calls: the record is added before the engine
 * starts and completed with its result afterwards. The inner handler turns an exception from the
 * engine into a "Failed" result; the outer one keeps other standard exceptions from ending the
 * installation.
 */
#include "install/directx_step.h"

#include "install/directx_rules.h"
#include "install/directx_setup.h"
#include "install/install_session.h"
#include "product/text_ids.h"
#include "product/texts.h"
#include "winsys/stop_point.h"
#include "winsys/trace.h"

#include <exception>

void run_directx_step(installation_page& page, install_session& session) {
    try {
        directx_setup setup(session.work_folder);
        // This return and the next come before add_directx_update, so a skipped update leaves no
        // record waiting for completion.
        if (!setup.usable()) return;
        if (skip_directx_update(session.installed_state, session.uninstall_log.old_records())) {
            kiv::trace_info(L"No DirectX update: the earlier installation's update stands");
            return;
        }
        std::wstring const text = load_text(text_updating_directx);
        page.set_status(text);
        page.append_log(text);
        session.uninstall_log.add_directx_update();
        kiv::stop_point("directx");
        bool ok = false;
        try {
            directx_pump_scope const pump(page);
            ok = setup.run(page.window());
        } catch (std::exception const& failure) {
            kiv::trace_failure(L"Updating DirectX", failure);
            ok = false;
        }
        // Names no record, so nothing else may be added to the log since add_directx_update.
        session.uninstall_log.complete_last(ok, L"");
        page.append_log(load_text(ok ? text_log_ok : text_log_failed) + L"\r\n");
    } catch (std::exception const& failure) {
        // Running out of memory while recording: the update is optional.
        kiv::trace_failure(L"Recording the DirectX update", failure);
    }
}
