/*
 * Ties the session's advanced_mode flag to two radio buttons: on_init shows the stored choice and
 * on_command writes a new one back at once, so that leaving the page needs no saving step.
 */
#include "ui/dlg_mode.h"

#include "install/install_session.h"
#include "product/text_ids.h"
#include "product/texts.h"
#include "resources/resource_ids.h"
#include "ui/frame_keys.h"

dlg_mode& get_mode_page() {
    static dlg_mode page;
    return page;
}

void dlg_mode::on_init() {
    CheckRadioButton(handle(), IDC_QUICK, IDC_ADVANCED, get_session().advanced_mode ? IDC_ADVANCED : IDC_QUICK);
}

void dlg_mode::update_texts() {
    set_item_text(IDC_MODE_GROUP, load_text(text_installation_method));
    access_keys keys = frame_keys().page_keys();
    set_item_text(IDC_QUICK, marked_text(keys, text_quick_installation));
    set_item_text(IDC_ADVANCED, marked_text(keys, text_advanced_installation));
    show_status(format_text(load_text(text_click_continue), load_text(text_next)));
}

void dlg_mode::on_size(int cx, int cy) {
    layout_item const items[] = {
        {size_x, item(IDC_MODE_GROUP)},
        {size_x, item(IDC_QUICK)},
        {size_x, item(IDC_ADVANCED)},
        {move_y | size_x, item(IDC_STATUS)},
    };
    layout_children(cx, cy, items);
}

// Reads the state of the advanced button whichever control sent the command; not checked means the
// quick installation.
bool dlg_mode::on_command(int, int) {
    get_session().advanced_mode = IsDlgButtonChecked(handle(), IDC_ADVANCED) != 0;
    return true;
}
