// The program's entry point: start-up, then the wizard.
#include "app/init_session.h"
#include "product/run_header.h"
#include "app/unattended_run.h"
#include "install/install_session.h"
#include "install/installation.h"
#include "resources/resource_ids.h"
#include "product/run_report.h"
#include "product/text_ids.h"
#include "product/texts.h"
#include "language/current_error_text.h"
#include "ui/dlg_install.h"
#include "ui/dlg_main.h"
#include "winsys/window_helpers.h"

#include <windows.h>

#include <cstdint>
#include <exception>
#include <optional>

namespace {

// The application icon, destroyed when the entry point returns.
class icon_holder {
public:
    explicit icon_holder(HICON icon) : icon_(icon) {}
    icon_holder(icon_holder const&) = delete;
    icon_holder& operator=(icon_holder const&) = delete;
    ~icon_holder() {
        if (icon_) DestroyIcon(icon_);
    }
    HICON get() const { return icon_; }

private:
    HICON icon_;
};

}  // namespace

int win_main(HINSTANCE, HINSTANCE, wchar_t* arguments, int) {
    icon_holder app_icon(static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(128),
                                                       IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR)));
    set_app_icon(app_icon.get());
    get_session();
    setup_command const command = read_setup_command(arguments ? arguments : L"");
    if (command.mode == run_mode::help) return show_command_help();
    if (command.mode != run_mode::wizard) return run_unattended(command);
    // "/LOG=" with the wizard: the log box's text goes to the file as well.
    std::optional<kiv::run_report> report;
    std::optional<std::uint32_t> log_failure;
    try {
        report.emplace(command.log_file);
        trace_run_header(L"setup program");
        get_install_page().copy_log_to(&*report);
    } catch (std::exception const&) {
        // The wizard runs without the file; the log box says so once the
        // language is known.
        log_failure = reported_error_code(std::current_exception());
    }
    if (init_session()) {
        if (log_failure)
            get_install_page().add_notice(format_text(load_text(text_log_file_unwritable), *command.log_file,
                                                      error_text(*log_failure)));
        // The payload is read and verified once the first page shows.
        get_main_frame().after_first_show(start_payload_verification);
        get_main_frame().create(nullptr, IDD_MAIN);
        stop_payload_verification();
    }
    get_install_page().copy_log_to(nullptr);
    trace_exit_code(0);
    // The wizard's exit code is 0 in every case: a refused start, a
    // cancelled wizard and a completed installation alike.
    return 0;
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR command_line, int show) {
    return win_main(instance, previous, command_line, show);
}
