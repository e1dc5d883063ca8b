// The program's entry point: start-up, then the wizard.
#include "app/init_session.h"
#include "install/install_session.h"
#include "install/installation.h"
#include "resources/resource_ids.h"
#include "ui/dlg_main.h"
#include "winsys/window_helpers.h"

#include <windows.h>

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

int win_main(HINSTANCE, HINSTANCE, wchar_t*, int) {
    icon_holder app_icon(static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(128),
                                                       IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR)));
    set_app_icon(app_icon.get());
    get_session();
    if (init_session()) {
        start_payload_verification();
        get_main_frame().create(nullptr, IDD_MAIN);
        stop_payload_verification();
    }
    // The exit code is 0 in every case: a refused start, a cancelled wizard
    // and a completed installation alike.
    return 0;
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR command_line, int show) {
    return win_main(instance, previous, command_line, show);
}
