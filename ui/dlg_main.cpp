#include "ui/dlg_main.h"

#include "app/session.h"
#include "app/text_ids.h"
#include "app/texts.h"
#include "resources/resource_ids.h"
#include "ui/about_box.h"
#include "ui/dlg_end.h"
#include "ui/dlg_install.h"
#include "ui/dlg_mode.h"
#include "ui/dlg_options.h"
#include "ui/dlg_start.h"
#include "ui/message_box.h"
#include "ui/window_helpers.h"
#include "ui/wizard_rules.h"
#include "winsys/language.h"
#include "winsys/registry.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

namespace {

// The frame's outer size, remembered between runs.
wchar_t const settings_key[] = L"Software\\Veltrand Works";
wchar_t const size_value[] = L"InstallerSize";

constexpr int page_templates[wizard_page_count] = {IDD_START, IDD_MODE, IDD_OPTIONS, IDD_INSTALL, IDD_END};

// The stored outer width and height; false when there are none (or the
// registry cannot be read: the window then takes its smallest size).
bool read_stored_size(int& width, int& height) {
    try {
        kiv::registry_key key = kiv::open_key(kiv::registry_root::current_user, settings_key);
        std::int32_t size[2] = {};
        if (!key || !kiv::read_binary(key, size_value, size, sizeof size)) return false;
        width = size[0];
        height = size[1];
        return true;
    } catch (std::system_error const&) {
        return false;
    }
}

void store_size(int width, int height) {
    try {
        kiv::registry_key key = kiv::create_key(kiv::registry_root::current_user, settings_key);
        std::int32_t const size[2] = {width, height};
        kiv::write_binary(key, size_value, size, sizeof size);
    } catch (std::system_error const&) {
        // The size is a convenience; the wizard goes on without it.
    }
}

std::wstring button_text(int text, bool suffix) {
    std::wstring shown = load_text(text);
    if (suffix) shown += next_suffix;
    return shown;
}

}  // namespace

dlg_main& get_main_frame() {
    static dlg_main frame;
    return frame;
}

void dlg_main::on_init() {
    RECT outer{};
    GetWindowRect(handle(), &outer);
    min_width = outer.right - outer.left;
    min_height = outer.bottom - outer.top;
    if (HICON icon = app_icon()) SendMessageW(handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));

    pages = {&get_start_page(), &get_mode_page(), &get_options_page(), &get_install_page(), &get_end_page()};
    for (int index = 0; index < wizard_page_count; ++index) pages[index]->create(handle(), page_templates[index]);

    lay_out_at_start();
    update_texts();
    current_page = start_page;
    ShowWindow(pages[start_page]->handle(), SW_SHOW);
    enable_button(IDC_BACK, false);
    if (get_session().installed_state == newer_installed) enable_button(IDOK, false);
}

void dlg_main::lay_out_at_start() {
    HWND const frame = handle();
    RECT client{};
    GetClientRect(frame, &client);

    int const grip_width = GetSystemMetrics(SM_CXHSCROLL);
    int const grip_height = GetSystemMetrics(SM_CYHSCROLL);
    HWND grip = CreateWindowExW(WS_EX_NOPARENTNOTIFY, L"ScrollBar", L"",
                                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_GROUP | SBS_SIZEGRIP,
                                client.right - grip_width, client.bottom - grip_height, grip_width, grip_height,
                                frame, nullptr, kiv::resource_module(), nullptr);
    if (grip) {
        SetWindowLongPtrW(grip, GWLP_ID, IDC_SIZE_GRIP);
        SetWindowPos(grip, HWND_BOTTOM, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
    }

    int page_width = 0, page_height = 0;
    for (basic_dialog* page : pages) {
        RECT r{};
        GetWindowRect(page->handle(), &r);
        page_width = std::max<int>(page_width, r.right - r.left);
        page_height = std::max<int>(page_height, r.bottom - r.top);
    }
    // The page area: right of the picture strip, above the separator.
    RECT area = client;
    area.left = window_rect_in_parent(item(IDC_PICTURE_BACKGROUND)).right;
    area.bottom = window_rect_in_parent(item(IDC_SEPARATOR)).top;
    if (area.left + page_width > client.right) min_width += area.left + page_width - client.right;
    if (area.top + page_height > area.bottom) min_height += area.top + page_height - area.bottom;
    for (basic_dialog* page : pages) move_window(page->handle(), area.left, area.top, area.right, area.bottom);

    int width = min_width, height = min_height;
    if (int stored_width = 0, stored_height = 0; read_stored_size(stored_width, stored_height)) {
        width = std::max(width, stored_width);
        height = std::max(height, stored_height);
    }
    RECT current{};
    GetWindowRect(frame, &current);
    int const left = (current.left + current.right) / 2 - width / 2;
    int const top = (current.top + current.bottom) / 2 - height / 2;
    move_window(frame, left, top, left + width, top + height);
    SendMessageW(frame, DM_REPOSITION, 0, 0);
}

void dlg_main::on_size(int cx, int cy) {
    layout_item items[] = {
        {size_y, item(IDC_PICTURE_BACKGROUND)},
        {move_y | size_x, item(IDC_SEPARATOR)},
        {move_x | move_y, item(IDC_BACK)},
        {move_x | move_y, item(IDOK)},
        {move_x | move_y, item(IDCANCEL)},
        {move_x | move_y, item(IDC_SIZE_GRIP)},
        {size_x | size_y, pages[0] ? pages[0]->handle() : nullptr},
        {size_x | size_y, pages[1] ? pages[1]->handle() : nullptr},
        {size_x | size_y, pages[2] ? pages[2]->handle() : nullptr},
        {size_x | size_y, pages[3] ? pages[3]->handle() : nullptr},
        {size_x | size_y, pages[4] ? pages[4]->handle() : nullptr},
    };
    // Before the pages and the grip exist (the first WM_SIZE comes while
    // the dialog is being created) only what exists is laid out.
    auto const end = std::remove_if(std::begin(items), std::end(items),
                                    [](layout_item const& child) { return child.window == nullptr; });
    layout_children(cx, cy, {std::begin(items), end});
}

void dlg_main::on_min_max_info(MINMAXINFO* info) {
    info->ptMinTrackSize = {min_width, min_height};
}

void dlg_main::on_destroy() {
    RECT outer{};
    if (GetWindowRect(handle(), &outer)) store_size(outer.right - outer.left, outer.bottom - outer.top);
}

void dlg_main::update_texts() {
    SetWindowTextW(handle(), installer_long_title().c_str());
    std::wstring const about = about_menu_text(format_text(load_text(text_about), installer_title()),
                                               kiv::language_state().right_to_left);
    HMENU menu = GetSystemMenu(handle(), FALSE);
    if (!ModifyMenuW(menu, IDM_ABOUT, MF_BYCOMMAND | MF_STRING, IDM_ABOUT, about.c_str())) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, IDM_ABOUT, about.c_str());
    }
    update_buttons();
    for (basic_dialog* page : pages)
        if (page) page->update_texts();
}

void dlg_main::update_buttons() {
    install_session const& session = get_session();
    frame_buttons const buttons = buttons_for_page(current_page, session.installation_done, session.installed_state);
    set_item_text(IDOK, button_text(buttons.next_text, buttons.next_has_suffix));
    set_item_text(IDC_BACK, std::wstring(back_prefix) + load_text(buttons.back_text));
    set_item_text(IDCANCEL, load_text(buttons.exit_text));
}

void dlg_main::make_default_button(int id) const {
    SetFocus(item(id));
    SendMessageW(handle(), DM_SETDEFID, id, 0);
}

void dlg_main::go_to_page(int index) {
    ShowWindow(pages[current_page]->handle(), SW_HIDE);
    current_page = index;
    ShowWindow(pages[current_page]->handle(), SW_SHOW);
    update_buttons();
    install_session const& session = get_session();
    frame_buttons const buttons = buttons_for_page(current_page, session.installation_done, session.installed_state);
    enable_button(IDC_BACK, buttons.back_enabled);
    enable_button(IDOK, buttons.next_enabled);
    make_default_button(buttons.default_button);
}

void dlg_main::run_installation() {
    enable_button(IDC_BACK, false);
    enable_button(IDOK, false);
    enable_button(IDCANCEL, false);
    install_session& session = get_session();
    session.installation_done = get_install_page().do_installation();
    frame_buttons const buttons = buttons_after_installation(session.installation_done);
    enable_button(IDC_BACK, buttons.back_enabled);
    enable_button(IDOK, buttons.next_enabled);
    enable_button(IDCANCEL, buttons.exit_enabled);
    make_default_button(buttons.default_button);
    update_buttons();
    get_end_page().show_result();
}

bool dlg_main::on_command(int id, int) {
    if (id != IDOK && id != IDC_BACK && id != IDCANCEL) return false;
    // Enter, Escape and the close box send these commands even while their
    // button is disabled (during the installation, or Next with a newer
    // product installed): a disabled button does nothing.
    if (!IsWindowEnabled(item(id))) return true;
    install_session const& session = get_session();
    switch (id) {
    case IDOK:
        if (next_runs_installation(current_page, session.installation_done)) {
            run_installation();
        } else if (current_page != end_page) {
            int const next = next_page(current_page, session.advanced_mode);
            if (next == install_page) get_install_page().show_summary();
            go_to_page(next);
        }
        return true;
    case IDC_BACK:
        go_to_page(previous_page(current_page, session.advanced_mode));
        return true;
    default:
        if (exit_needs_confirmation(current_page, session.installation_done, session.installed_state) &&
            message_box(load_text(text_confirm_exit), installer_long_title(),
                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDNO)
            return true;
        EndDialog(handle(), exit_dialog_result(session.installation_done));
        return true;
    }
}

bool dlg_main::on_sys_command(unsigned command) {
    if (command != IDM_ABOUT) return false;
    show_about_box(handle());
    return true;
}
