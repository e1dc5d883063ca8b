// The first page: the installation language, chosen from a list with flags,
// and the situation of this installation (first installation, update,
// reinstallation, newer version installed).
#pragma once

#include "ui/basic_dialog.h"

#include <commctrl.h>

#include <vector>

class dlg_start final : public basic_dialog {
public:
    void update_texts() override;
    void on_init() override;
    void on_size(int cx, int cy) override;
    bool on_command(int id, int code) override;
    bool on_dpi_changed(int new_dpi, RECT const* suggested) override;

    // Makes `index` the current language, tells the user when the installer
    // has no texts in it (they stay English), and sets every text of the
    // wizard again.
    void change_language(int index);

    // Makes the language chosen in the list current when it is not yet;
    // true when it changed. The arrow keys walk the list without changing
    // the language: it changes when the list closes with a choice, or when
    // Enter settles the one walked to.
    bool apply_chosen_language();

private:
    void fill_language_list();
    // The list shows the current language again.
    void select_current_language();
    // The flags made again when the page's scale or direction changed.
    void refresh_flags();

    // The flags of the language list, for the page's scale and direction;
    // kept for the process, made again only when those change.
    HIMAGELIST flags = nullptr;
    int flags_dpi = 0;
    bool flags_mirrored = false;
    // The image of each listed language in `flags`.
    std::vector<int> flag_images;
};

dlg_start& get_start_page();
