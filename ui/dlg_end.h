// The last page, shown after a successful installation.
#pragma once

#include "ui/basic_dialog.h"

class dlg_end final : public basic_dialog {
public:
    void update_texts() override;
    void on_size(int cx, int cy) override;

    // Tells the result of the installation.
    void show_result();
};

dlg_end& get_end_page();
