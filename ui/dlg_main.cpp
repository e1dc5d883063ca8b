#include "ui/dlg_main.h"

#include "install/install_session.h"
#include "product/message_box.h"
#include "product/product.h"
#include "product/text_ids.h"
#include "product/texts.h"
#include "resources/resource_ids.h"
#include "ui/about_box.h"
#include "ui/display_scale.h"
#include "ui/dlg_end.h"
#include "ui/dlg_install.h"
#include "ui/dlg_mode.h"
#include "ui/dlg_options.h"
#include "ui/dlg_start.h"
#include "ui/frame_keys.h"
#include "ui/mirroring.h"
#include "ui/scaled_bitmap.h"
#include "ui/wizard_rules.h"
#include "window_kit/accessible_controls.h"
#include "window_kit/dpi.h"
#include "language/language.h"
#include "winsys/registry.h"
#include "winsys/window_helpers.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <system_error>

namespace {

// The frame's outer size, remembered between runs in 96-DPI units.
wchar_t const settings_key[] = L"Software\\Veltrand Works";
wchar_t const size_value[] = L"InstallerSize";

constexpr int page_templates[wizard_page_count] = {IDD_START, IDD_MODE, IDD_OPTIONS, IDD_INSTALL, IDD_END};

// The stored outer width and height; none when there are none (or the
// registry cannot be read: the window then takes its smallest size).
std::optional<window_size> read_stored_size() {
    try {
        kiv::registry_key key = kiv::open_key(kiv::registry_root::current_user, settings_key);
        std::int32_t size[2] = {};
        if (!key || !kiv::read_binary(key, size_value, size, sizeof size)) return std::nullopt;
        return window_size{size[0], size[1]};
    } catch (std::system_error const&) {
        return std::nullopt;
    }
}

void store_size(window_size stored) {
    try {
        kiv::registry_key key = kiv::create_key(kiv::registry_root::current_user, settings_key);
        std::int32_t const size[2] = {stored.width, stored.height};
        kiv::write_binary(key, size_value, size, sizeof size);
    } catch (std::system_error const&) {
        // The size is a convenience; the wizard goes on without it.
    }
}

// The picture control of the frame (it has no id of its own).
HWND picture_control(HWND frame) { return GetDlgItem(frame, -1); }

BOOL CALLBACK set_font(HWND window, LPARAM font) {
    SendMessageW(window, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
    return TRUE;
}

std::wstring button_text(frame_keys const& keys, int text, bool suffix) {
    std::wstring shown = keys.button_text(text);
    if (suffix) shown += next_suffix;
    return shown;
}

// The page's first tab stop, for a radio group its checked button (an
// automatic radio button that gets the focus checks itself), for a
// ComboBoxEx the combo box inside it (which would take the focus from it
// at once: a second focus event); null when the page has none.
HWND first_control(HWND page) {
    HWND const first = GetNextDlgTabItem(page, nullptr, FALSE);
    if (!first || !IsChild(page, first)) return nullptr;
    if (auto const inner = reinterpret_cast<HWND>(SendMessageW(first, CBEM_GETCOMBOCONTROL, 0, 0));
        inner && IsChild(first, inner))
        return inner;
    if (!(SendMessageW(first, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) return first;
    HWND button = first;
    do {
        if (SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED) return button;
        button = GetNextDlgGroupItem(page, button, FALSE);
    } while (button && button != first);
    return first;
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
    if (dpi() != default_dpi) scale_picture();
    // The picture's name for a screen reader. A bitmap control would take
    // its own WM_SETTEXT for the name of an image to load, so the text is
    // set as any window's.
    if (HWND const picture = picture_control(handle()))
        DefWindowProcW(picture, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(product_full_name().c_str()));
    // Mirrored before the pages exist, so that they are made mirrored.
    set_mirrored_layout(handle(), kiv::language_state().right_to_left);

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

    auto const scale = static_cast<UINT>(dpi());
    int const grip_width = kiv::system_metric_for_dpi(SM_CXHSCROLL, scale);
    int const grip_height = kiv::system_metric_for_dpi(SM_CYHSCROLL, scale);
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

    auto const [width, height] = opening_size({min_width, min_height}, read_stored_size(), dpi());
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
    if (GetWindowRect(handle(), &outer))
        store_size(size_to_remember({outer.right - outer.left, outer.bottom - outer.top}, dpi()));
}

void dlg_main::scale_picture() {
    HWND const control = picture_control(handle());
    kiv::gdi_object<HBITMAP> const original(static_cast<HBITMAP>(
        LoadImageW(kiv::resource_module(), MAKEINTRESOURCEW(IDB_PICTURE), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    BITMAP size{};
    if (!control || !original || !GetObjectW(original.get(), sizeof size, &size)) return;
    kiv::gdi_object<HBITMAP> scaled(
        scaled_bitmap(original.get(), scale_for_dpi(size.bmWidth, dpi()), scale_for_dpi(size.bmHeight, dpi())));
    if (!scaled) return;
    SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(scaled.get()));
    picture = std::move(scaled);  // the one shown before (if ours) goes now
}

bool dlg_main::on_dpi_changed(int new_dpi, RECT const* suggested) {
    if (!suggested || new_dpi <= 0) return false;
    int const old_dpi = dpi();
    if (new_dpi != old_dpi) {
        min_width = scale_between(min_width, old_dpi, new_dpi);
        min_height = scale_between(min_height, old_dpi, new_dpi);
        // The pages first: their own sizes then match when the frame
        // places them.
        for (basic_dialog* page : pages)
            if (page && page->handle()) page->scale_layout(new_dpi);
        scale_layout(new_dpi);
        LOGFONTW shown{};
        // The font the controls show now (the frame's own stays the
        // template's).
        auto const current = reinterpret_cast<HFONT>(SendMessageW(item(IDOK), WM_GETFONT, 0, 0));
        if (current && GetObjectW(current, sizeof shown, &shown)) {
            shown.lfHeight = scale_between(shown.lfHeight, old_dpi, new_dpi);
            kiv::gdi_object<HFONT> scaled(CreateFontIndirectW(&shown));
            if (scaled) {
                EnumChildWindows(handle(), set_font, reinterpret_cast<LPARAM>(scaled.get()));
                font = std::move(scaled);
            }
        }
        scale_picture();
        for (basic_dialog* page : pages)
            if (page && page->handle()) page->on_dpi_changed(new_dpi, nullptr);
    }
    move_window(handle(), suggested->left, suggested->top, suggested->right, suggested->bottom);
    InvalidateRect(handle(), nullptr, TRUE);
    return true;
}

void dlg_main::update_texts() {
    set_mirrored_layout(handle(), kiv::language_state().right_to_left);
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
    frame_keys const keys;
    set_item_text(IDOK, button_text(keys, buttons.next_text, buttons.next_has_suffix));
    set_item_text(IDC_BACK, std::wstring(back_prefix) + keys.button_text(buttons.back_text));
    set_item_text(IDCANCEL, keys.button_text(buttons.exit_text));
}

void dlg_main::make_default_button(int id) const {
    SetFocus(item(id));
    SendMessageW(handle(), DM_SETDEFID, id, 0);
}

void dlg_main::focus_into(HWND control) const {
    // Through the dialog manager, which also shows which button Enter
    // presses from there.
    SendMessageW(handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

HWND dlg_main::initial_focus() const {
    return first_control(pages[start_page]->handle());
}

void dlg_main::on_shown() {
    // The focus was set while the frame was hidden, when no screen reader
    // heard it: told again now that the frame shows.
    HWND const focus = GetFocus();
    if (focus && IsChild(handle(), focus)) kiv::raise_win_event(EVENT_OBJECT_FOCUS, focus);
    if (auto const start = std::exchange(first_shown, {})) {
        RedrawWindow(handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        start();
    }
}

void dlg_main::go_to_page(int index) {
    HWND const left = pages[current_page]->handle();
    current_page = index;
    ShowWindow(pages[current_page]->handle(), SW_SHOW);
    update_buttons();
    install_session const& session = get_session();
    frame_buttons const buttons = buttons_for_page(current_page, session.installation_done, session.installed_state);
    // Enabled before the focus moves, disabled after: a disabled or hidden
    // window that holds the focus loses it to nowhere or to the frame, and a
    // screen reader would hear that too. The focus moves once, straight to
    // the new page's first control (Enter still presses the default button
    // from there); a page without one leaves it on that button.
    if (buttons.back_enabled) enable_button(IDC_BACK, true);
    if (buttons.next_enabled) enable_button(IDOK, true);
    SendMessageW(handle(), DM_SETDEFID, buttons.default_button, 0);
    HWND const first = first_control(pages[current_page]->handle());
    focus_into(first ? first : item(buttons.default_button));
    enable_button(IDC_BACK, buttons.back_enabled);
    enable_button(IDOK, buttons.next_enabled);
    if (left != pages[current_page]->handle()) ShowWindow(left, SW_HIDE);
}

void dlg_main::run_installation() {
    // The log box, which the installation fills, holds the focus while every
    // button is disabled.
    focus_into(get_install_page().log_box());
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
        // Enter in the language list settles the language walked to with
        // the arrow keys; the next Enter goes on.
        if (current_page == start_page && get_start_page().apply_chosen_language()) return true;
        if (next_runs_installation(current_page, session.installation_done)) {
            run_installation();
        } else if (current_page != end_page) {
            int const next = next_page(current_page, session.advanced_mode);
            // The folder is settled when the install page comes next: from
            // the options page, or from the mode page in the quick
            // installation (the folder of an update, or the default one).
            if (next == install_page && !(current_page == options_page
                                              ? get_options_page().may_leave_for_installation()
                                              : install_folder_accepted(session.install_folder)))
                return true;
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
                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            return true;  // only Yes leaves: Escape or the box's close button stays too
        EndDialog(handle(), exit_dialog_result(session.installation_done));
        return true;
    }
}

bool dlg_main::on_sys_command(unsigned command) {
    if (command != IDM_ABOUT) return false;
    show_about_box(handle());
    return true;
}
