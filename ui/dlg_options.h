// The options page of the advanced installation: the installation folder,
// typed or chosen with the folder dialog, and the two shortcuts.
#pragma once

#include "ui/basic_dialog.h"

#include <string>

// Whether the installation may go into `folder`. Never when the folder
// cannot be one (install/install_folder_check.h): a box names it and says
// why. Then at once when nobody but the administrators could rename or
// replace a folder on its way (guarded_files/folders_on_way.h), else when
// the user, told in a box which folder it is and what it means, chooses to
// go on.
bool install_folder_accepted(std::wstring const& folder);

class dlg_options final : public basic_dialog {
public:
    void update_texts() override;
    void on_init() override;
    void on_size(int cx, int cy) override;
    bool on_command(int id, int code) override;

    // Next leaves the page for the install page: the session's folder as
    // install_folder_accepted decides; refused, the focus goes to the folder
    // box, so that another folder can be typed.
    bool may_leave_for_installation();

private:
    // Writes the folder into the edit box without taking it back as input.
    void show_folder(std::wstring const& folder);

    // Where a relative folder typed by the user is taken.
    std::wstring program_files;
    // True while the page writes the edit box itself.
    bool setting_text = false;
};

dlg_options& get_options_page();
