// The page that offers the quick installation (straight to the install page)
// or the advanced one (the options page first).
#pragma once

#include "ui/basic_dialog.h"

class dlg_mode final : public basic_dialog {
public:
    void update_texts() override;
    void on_init() override;
    void on_size(int cx, int cy) override;
    bool on_command(int id, int code) override;
};

dlg_mode& get_mode_page();
