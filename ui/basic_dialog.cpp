/*
 * Ties a basic_dialog object to its dialog window and lays out the children. The object's address
 * travels as the creation parameter into WM_INITDIALOG, is kept in DWLP_USER, and from there each
 * later message is handed to the object's handlers until WM_DESTROY cuts the tie. The object's
 * width, height and layout_dpi describe the layout the children currently have; resizing and
 * rescaling both work from them and must leave them up to date.
 */
#include "ui/basic_dialog.h"

#include "ui/dialog_font.h"
#include "ui/display_scale.h"
#include "ui/wizard_rules.h"
#include "resources/resource_ids.h"
#include "window_kit/accessible_controls.h"
#include "window_kit/dpi.h"
#include "language/language.h"
#include "winsys/window_helpers.h"

#include <vector>

// Gives an empty vector when the template isn't found or can't be loaded, so callers must check
// before they use the data.
std::vector<std::byte> dialog_template_in_user_font(int template_id) {
    HMODULE const module = kiv::resource_module();
    HRSRC const found = FindResourceW(module, MAKEINTRESOURCEW(template_id), RT_DIALOG);
    HGLOBAL const loaded = found ? LoadResource(module, found) : nullptr;
    auto const* bytes = loaded ? static_cast<std::byte const*>(LockResource(loaded)) : nullptr;
    if (!bytes) return {};
    // A copy (the resource is read-only), which new aligns as the dialog
    // manager needs.
    std::vector<std::byte> copy(bytes, bytes + SizeofResource(module, found));
    kiv::font_height const message = kiv::message_font_height();
    follow_message_font(copy, font_points(message.height, static_cast<int>(message.dpi)));
    return copy;
}

INT_PTR basic_dialog::create(HWND parent, int template_id) {
    std::vector<std::byte> const shown = dialog_template_in_user_font(template_id);
    // The same failure values as the two system calls below: a null window for a modeless dialog,
    // -1 for a modal one.
    if (shown.empty()) return parent ? 0 : -1;
    auto const* dialog = reinterpret_cast<DLGTEMPLATE const*>(shown.data());
    HMODULE const module = kiv::resource_module();
    auto const object = reinterpret_cast<LPARAM>(this);
    // With a parent the dialog is modeless and its window is returned; without one the call runs
    // modally and returns the dialog's result. Either way the template copy outlives its use,
    // since the controls are created before the call returns.
    if (parent)
        return reinterpret_cast<INT_PTR>(CreateDialogIndirectParamW(module, dialog, parent, dialog_procedure, object));
    return DialogBoxIndirectParamW(module, dialog, nullptr, dialog_procedure, object);
}

basic_dialog* basic_dialog::of_window(HWND window) {
    // DWLP_USER holds a basic_dialog only in windows run by dialog_procedure, so the procedure is
    // compared before the value is cast. The result is also null before WM_INITDIALOG and after
    // WM_DESTROY.
    if (!window || GetWindowLongPtrW(window, DWLP_DLGPROC) != reinterpret_cast<LONG_PTR>(&dialog_procedure))
        return nullptr;
    return reinterpret_cast<basic_dialog*>(GetWindowLongPtrW(window, DWLP_USER));
}

// Children shift or grow by the change since the last layout, not to absolute places. When the
// width goes from 400 to 460, a move_x child at 300 to 380 goes to 360 to 440, and a size_x child
// at 10 to 390 becomes 10 to 450. A size repeated unchanged therefore moves nothing.
void basic_dialog::layout_children(int cx, int cy, std::span<layout_item const> items) {
    int const dx = cx - width;
    int const dy = cy - height;
    width = cx;
    height = cy;
    HDWP positions = BeginDeferWindowPos(static_cast<int>(items.size()));
    for (layout_item const& child : items) {
        RECT r = window_rect_in_parent(child.window);
        UINT flags = SWP_NOCOPYBITS | SWP_NOACTIVATE | SWP_NOZORDER;
        if (child.anchor & (move_x | move_y))
            OffsetRect(&r, child.anchor & move_x ? dx : 0, child.anchor & move_y ? dy : 0);
        else
            flags |= SWP_NOMOVE;
        if (child.anchor & (size_x | size_y)) {
            if (child.anchor & size_x) r.right += dx;
            if (child.anchor & size_y) r.bottom += dy;
        } else {
            flags |= SWP_NOSIZE;
        }
        // A failed step ends the batch; the rest is then placed directly.
        if (positions)
            positions = DeferWindowPos(positions, child.window, nullptr, r.left, r.top, r.right - r.left,
                                       r.bottom - r.top, flags);
        else
            SetWindowPos(child.window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
    }
    if (positions) EndDeferWindowPos(positions);
}

// The stored size is scaled along with the children, so that the next layout_children measures its
// change against the rescaled layout.
void basic_dialog::scale_layout(int new_dpi) {
    int const old_dpi = layout_dpi;
    layout_dpi = new_dpi;
    if (old_dpi == new_dpi) return;
    width = scale_between(width, old_dpi, new_dpi);
    height = scale_between(height, old_dpi, new_dpi);
    // The handles are collected before anything moves, so the walk through the siblings doesn't
    // depend on what the moves set off.
    std::vector<HWND> children;
    for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    for (HWND child : children) {
        RECT r = window_rect_in_parent(child);
        // Edges are scaled rather than sizes: two children that share an edge still share it after
        // rounding.
        int const left = scale_between(r.left, old_dpi, new_dpi), top = scale_between(r.top, old_dpi, new_dpi);
        int const right = scale_between(r.right, old_dpi, new_dpi), bottom = scale_between(r.bottom, old_dpi, new_dpi);
        SetWindowPos(child, nullptr, left, top, right - left, bottom - top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    }
}

void basic_dialog::show_status(std::wstring const& text) const {
    set_item_text(IDC_STATUS, text);
    // A hidden page's line is read when its page is shown, not before.
    if (IsWindowVisible(hwnd)) kiv::raise_win_event(EVENT_OBJECT_NAMECHANGE, item(IDC_STATUS));
}

// For some messages the system takes the procedure's return value itself as the result; for the
// others it reads DWLP_MSGRESULT, and TRUE only says that the message was handled.
INT_PTR set_dialog_result(HWND window, UINT message, LRESULT result) {
    if (dialog_result_is_returned(message)) return static_cast<INT_PTR>(result);
    SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    return TRUE;
}

INT_PTR CALLBACK dialog_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, DWLP_USER, lparam);
        reinterpret_cast<basic_dialog*>(lparam)->hwnd = window;
    }
    auto* dialog = reinterpret_cast<basic_dialog*>(GetWindowLongPtrW(window, DWLP_USER));
    // Messages that come before WM_INITDIALOG, such as WM_SETFONT, have no object yet and get the
    // default handling.
    if (!dialog) return FALSE;

    LRESULT result = 0;
    switch (message) {
    case WM_INITDIALOG: {
        RECT client{};
        GetClientRect(window, &client);
        // The starting point for layout_children and scale_layout, set before on_init so that its
        // code can already rely on it.
        dialog->width = client.right;
        dialog->height = client.bottom;
        dialog->layout_dpi = static_cast<int>(kiv::window_dpi(window));
        // The program scales its own layout when the scale changes.
        kiv::keep_dialog_layout_on_dpi_change(window);
        dialog->on_init();
        // TRUE: the system sets the default focus (the first tab stop).
        result = TRUE;
        if (HWND const first = dialog->initial_focus()) {
            // TRUE as the last argument makes the first one a window handle instead of a
            // direction. The result must then be FALSE, or the system would move the focus to its
            // own default.
            SendMessageW(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
            result = FALSE;
        }
        break;
    }
    case WM_DESTROY:
        // The handler runs while hwnd is still valid; afterwards the link is cleared in both
        // directions, so late messages no longer reach the object.
        dialog->on_destroy();
        dialog->hwnd = nullptr;
        SetWindowLongPtrW(window, DWLP_USER, 0);
        break;
    case WM_WINDOWPOSCHANGED:
        if (reinterpret_cast<WINDOWPOS const*>(lparam)->flags & SWP_SHOWWINDOW) dialog->on_shown();
        return FALSE;  // the system still sends WM_SIZE and WM_MOVE
    case WM_SIZE:
        dialog->on_size(LOWORD(lparam), HIWORD(lparam));
        break;
    case WM_GETMINMAXINFO:
        dialog->on_min_max_info(reinterpret_cast<MINMAXINFO*>(lparam));
        break;
    case WM_COMMAND:
        if (!dialog->on_command(LOWORD(wparam), HIWORD(wparam))) return FALSE;
        break;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of the command internally, so they are masked off
        // before the handler compares it.
        if (!dialog->on_sys_command(static_cast<unsigned>(wparam & 0xFFF0))) return FALSE;
        break;
    case WM_DPICHANGED:
        // The low word is the new dpi, and lparam points to the window rectangle that the system
        // suggests for it.
        if (!dialog->on_dpi_changed(LOWORD(wparam), reinterpret_cast<RECT const*>(lparam))) return FALSE;
        break;
    default:
        return FALSE;
    }
    return set_dialog_result(window, message, result);
}
