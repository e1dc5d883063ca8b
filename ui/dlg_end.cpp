/*
 * Fills the closing page: update_texts leaves the result empty above a hint to exit, and
 * show_result then writes it.
 */
#include "ui/dlg_end.h"

#include "product/text_ids.h"
#include "product/texts.h"
#include "resources/resource_ids.h"

dlg_end& get_end_page() {
    static dlg_end page;
    return page;
}

void dlg_end::update_texts() {
    set_item_text(IDC_RESULT, L"");
    show_status(format_text(load_text(text_click_exit), load_text(text_exit)));
}

void dlg_end::on_size(int cx, int cy) {
    // The result takes all the growth in height; the status line keeps its own.
    layout_item const items[] = {
        {size_x | size_y, item(IDC_RESULT)},
        {move_y | size_x, item(IDC_STATUS)},
    };
    layout_children(cx, cy, items);
}

void dlg_end::show_result() {
    set_item_text(IDC_RESULT, load_text(text_installation_complete));
}
