// The options page of the advanced installation: the installation folder,
// typed or chosen with the folder dialog, and the two shortcuts.
#pragma once

#include "ui/basic_dialog.h"

#include <string>

class dlg_options final : public basic_dialog {
public:
    void update_texts() override;
    void on_init() override;
    void on_size(int cx, int cy) override;
    bool on_command(int id, int code) override;

private:
    // Writes the folder into the edit box without taking it back as input.
    void show_folder(std::wstring const& folder);

    // Where a relative folder typed by the user is taken.
    std::wstring program_files;
    // True while the page writes the edit box itself.
    bool setting_text = false;
};

dlg_options& get_options_page();
