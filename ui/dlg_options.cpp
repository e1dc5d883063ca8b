/*
 * Lets the user set the installation folder and the shortcuts, and writes the changes into the
 * session as they happen. on_init fills the controls from the session; after that on_command
 * carries edits, the folder dialog's result and check box clicks back. may_leave_for_installation
 * hands the session's folder, not the box's text, to install_folder_accepted and keeps the user on
 * the page when it is refused.
 */
#include "ui/dlg_options.h"

#include "guarded_files/folders_on_way.h"
#include "install/install_session.h"
#include "product/message_box.h"
#include "product/product.h"
#include "product/text_ids.h"
#include "product/texts.h"
#include "resources/resource_ids.h"
#include "ui/folder_dialog.h"
#include "install/folder_rules.h"
#include "install/install_folder_check.h"
#include "ui/frame_keys.h"
#include "winsys/known_folders.h"
#include "winsys/window_helpers.h"
#include "winsys/trace.h"

namespace {

// Shared by the label of the folder box and the folder dialog, so that both ask in the same words.
std::wstring folder_prompt() {
    return format_text(load_text(text_select_folder), product_name);
}

}  // namespace

// The rules for the folder itself come first and cannot be overridden; only a folder that passes
// them is searched for a changeable one on its way, and only that finding is left to the user. The
// refusal is worded twice from one check, its parts joined by a space for the trace and by a blank
// line for the box.
bool install_folder_accepted(std::wstring const& folder) {
    if (folder_check const check = check_install_folder(folder); check.problem != folder_problem::none) {
        kiv::trace(kiv::trace_level::failure, L"Installation folder refused: " + install_folder_refusal(folder, check, L" "));
        message_box(install_folder_refusal(folder, check, L"\n\n"), installer_long_title(), MB_OK | MB_ICONWARNING);
        return false;
    }
    kiv::changeable_folder const changeable = kiv::find_changeable_folder_on_way(folder);
    if (changeable.path.empty()) {
        kiv::trace_info(L"Installation folder \"" + folder + L"\" accepted: no folder on its way that others could change");
        return true;
    }
    kiv::trace_warning(L"A folder on the way to \"" + folder + L"\" can be changed by others: \"" + changeable.path +
                       L"\" (" + changeable.reason + L"); the user is asked");
    std::wstring const text = format_text(load_text(text_folder_changeable), changeable.path, product_name) + L"\n\n" +
                              load_text(text_install_there_anyway);
    // No is the default button, so that Enter alone does not accept the risk; a result other than
    // IDYES refuses the folder.
    return message_box(text, installer_long_title(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

dlg_options& get_options_page() {
    static dlg_options page;
    return page;
}

void dlg_options::on_init() {
    install_session const& session = get_session();
    // Empty, after telling the user why, when the shell does not know it.
    program_files = standard_folder(standard_folder_id::program_files, installer_failure_box);
    show_folder(session.install_folder);
    // The folder of an update or a reinstallation stays where it is.
    if (session.installed_state != not_installed) {
        // The box becomes read-only, not disabled, so that a long path can still be scrolled,
        // selected and copied.
        EnableWindow(item(IDC_FOLDER_LABEL), FALSE);
        SendMessageW(item(IDC_FOLDER), EM_SETREADONLY, TRUE, 0);
        EnableWindow(item(IDC_BROWSE), FALSE);
    }
    CheckDlgButton(handle(), IDC_START_MENU_SHORTCUT, session.start_menu_shortcut ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(handle(), IDC_DESKTOP_SHORTCUT, session.desktop_shortcut ? BST_CHECKED : BST_UNCHECKED);
}

void dlg_options::update_texts() {
    set_item_text(IDC_FOLDER_GROUP, load_text(text_folder_selection));
    access_keys keys = frame_keys().page_keys();
    // The label's key leads to the folder box that follows it.
    set_item_text(IDC_FOLDER_LABEL, marked_text(keys, folder_prompt(), text_select_folder));
    set_item_text(IDC_BROWSE, marked_text(keys, text_browse));
    set_item_text(IDC_START_MENU_SHORTCUT, marked_text(keys, text_start_menu_choice));
    set_item_text(IDC_DESKTOP_SHORTCUT, marked_text(keys, text_desktop_choice));
    show_status(format_text(load_text(text_click_continue), load_text(text_next)));
}

void dlg_options::on_size(int cx, int cy) {
    layout_item const items[] = {
        {size_x, item(IDC_FOLDER_GROUP)},
        {size_x, item(IDC_FOLDER_LABEL)},
        {size_x, item(IDC_FOLDER)},
        {move_x, item(IDC_BROWSE)},
        {size_x, item(IDC_START_MENU_SHORTCUT)},
        {size_x, item(IDC_DESKTOP_SHORTCUT)},
        {move_y | size_x, item(IDC_STATUS)},
    };
    layout_children(cx, cy, items);
}

void dlg_options::show_folder(std::wstring const& folder) {
    // The edit box sends EN_UPDATE while its text is being set, before set_item_text returns;
    // on_command sees the flag and leaves the session alone.
    setting_text = true;
    set_item_text(IDC_FOLDER, folder);
    setting_text = false;
}

bool dlg_options::may_leave_for_installation() {
    if (install_folder_accepted(get_session().install_folder)) return true;
    // Through the frame's dialog manager, which also selects the text.
    SendMessageW(GetParent(handle()), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item(IDC_FOLDER)), TRUE);
    return false;
}

bool dlg_options::on_command(int id, int code) {
    install_session& session = get_session();
    switch (id) {
    case IDC_BROWSE:
        // An empty result changes neither the session nor the box. Otherwise both are set here,
        // since show_folder keeps the box from reporting its new text.
        if (std::wstring chosen = browse_for_folder(session.install_folder, product_display_name(), folder_prompt());
            !chosen.empty()) {
            session.install_folder = chosen;
            show_folder(chosen);
        }
        return true;
    case IDC_FOLDER: {
        if (code != EN_UPDATE || setting_text) return false;
        session.install_folder = folder_from_input(window_text(item(IDC_FOLDER)), program_files);
        return true;
    }
    case IDC_DESKTOP_SHORTCUT:
        session.desktop_shortcut = IsDlgButtonChecked(handle(), IDC_DESKTOP_SHORTCUT) == BST_CHECKED;
        return true;
    case IDC_START_MENU_SHORTCUT:
        session.start_menu_shortcut = IsDlgButtonChecked(handle(), IDC_START_MENU_SHORTCUT) == BST_CHECKED;
        return true;
    default:
        return false;
    }
}
