#include "ui/about_box.h"

#include "product/text_ids.h"
#include "product/texts.h"
#include "resources/resource_ids.h"
#include "text/version_info.h"
#include "ui/basic_dialog.h"
#include "ui/frame_keys.h"
#include "ui/mirroring.h"
#include "language/language.h"
#include "winsys/window_helpers.h"

namespace {

void set_texts(HWND box) {
    if (std::wstring title = format_text(load_text(text_about), installer_title()); !title.empty())
        SetWindowTextW(box, title.c_str());
    kiv::version_info const own = kiv::version_info::own_module();
    SetDlgItemTextW(box, IDC_ABOUT_VERSION, own.display_label().c_str());
    SetDlgItemTextW(box, IDC_ABOUT_COPYRIGHT, own.legal_copyright().c_str());
    access_keys keys;
    SetDlgItemTextW(box, IDOK, marked_text(keys, text_ok).c_str());
}

// Centred over the owner, at least half of it on the monitors.
void place(HWND box) {
    RECT r{}, owner{};
    GetWindowRect(box, &r);
    GetWindowRect(GetWindow(box, GW_OWNER), &owner);
    // The difference of the two edge sums, halved, is the distance between the centres: an owner
    // from 100 to 500 and a box from 0 to 200 give (600 - 200) / 2 = 200, so the box spans 200 to
    // 400.
    OffsetRect(&r, (owner.left + owner.right - r.left - r.right) / 2,
               (owner.top + owner.bottom - r.top - r.bottom) / 2);
    fit_to_monitors(r, 50);
    move_window(box, r.left, r.top, r.right, r.bottom);
}

INT_PTR CALLBACK about_procedure(HWND box, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        set_mirrored_layout(box, kiv::language_state().right_to_left);
        set_texts(box);
        place(box);
        return TRUE;
    case WM_COMMAND:
        // Esc and the close button arrive as IDCANCEL, without a button of that id being needed.
        if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
            EndDialog(box, LOWORD(wparam));
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

void show_about_box(HWND owner) {
    std::vector<std::byte> const shown = dialog_template_in_user_font(IDD_ABOUT);
    if (shown.empty()) return;
    DialogBoxIndirectParamW(kiv::resource_module(), reinterpret_cast<DLGTEMPLATE const*>(shown.data()), owner,
                            about_procedure, 0);
}
