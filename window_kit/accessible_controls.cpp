/*
 * Replaces the window procedure of a standard control and keeps the former one in a window
 * property, where the replacement finds it to pass messages on. The log box and the inner combo
 * box get such a procedure, which changes a few answers and leaves the rest to the control; the
 * property goes when the window is destroyed. Raised events go to the system first and then to one
 * process-wide listener.
 */
#include "window_kit/accessible_controls.h"

#include <commctrl.h>

#include <algorithm>

#include <string>

namespace {

wchar_t const original_procedure[] = L"kiv.original_procedure";

kiv::win_event_listener listener = nullptr;

LRESULT call_original(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // The former procedure is read before WM_NCDESTROY removes the property, so the control still
    // gets its last message.
    auto const original = reinterpret_cast<WNDPROC>(GetPropW(window, original_procedure));
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        RemovePropW(window, original_procedure);
    }
    return original ? CallWindowProcW(original, window, message, wparam, lparam)
                    : DefWindowProcW(window, message, wparam, lparam);
}

void subclass(HWND window, WNDPROC procedure) {
    // The property also marks a window as done: a second pass would store our own procedure as the
    // former one, and call_original would then call it without end.
    if (!window || GetPropW(window, original_procedure)) return;
    SetPropW(window, original_procedure, reinterpret_cast<HANDLE>(GetWindowLongPtrW(window, GWLP_WNDPROC)));
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
}

LRESULT CALLBACK log_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // The caret goes to the end of the log before the box shows it: a
    // screen reader reads from there, not the whole log as a selection.
    if (message == WM_SETFOCUS) {
        // Equal start and end select nothing: with 120 characters both are 120, the place after
        // the last one.
        auto const end = static_cast<WPARAM>(GetWindowTextLengthW(window));
        call_original(window, EM_SETSEL, end, static_cast<LPARAM>(end));
    }
    LRESULT result = call_original(window, message, wparam, lparam);
    // Without DLGC_HASSETSEL the dialog manager selects nothing when the
    // focus comes in.
    if (message == WM_GETDLGCODE) result &= ~(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_HASSETSEL);
    return result;
}

// The chosen item's text of the ComboBoxEx that holds `combo`.
std::wstring chosen_item_text(HWND combo) {
    // The texts are asked of the ComboBoxEx, the parent; the inner box supplies just the index of
    // the choice.
    HWND const outer = GetParent(combo);
    LRESULT const chosen = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (chosen == CB_ERR) return {};
    wchar_t text[256] = {};
    COMBOBOXEXITEMW item{};
    item.mask = CBEIF_TEXT;
    item.iItem = chosen;
    item.pszText = text;
    item.cchTextMax = static_cast<int>(std::size(text));
    if (!SendMessageW(outer, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return {};
    return item.pszText ? item.pszText : L"";
}

LRESULT CALLBACK inner_combo_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(chosen_item_text(window).size());
    if (message == WM_GETTEXT) {
        if (wparam == 0 || !lparam) return 0;
        std::wstring const text = chosen_item_text(window);
        // The buffer size in wparam counts the closing null: with wparam 5, "English" is cut to
        // "Engl" and the answer is 4.
        std::size_t const copied = std::min<std::size_t>(text.size(), wparam - 1);
        auto* const buffer = reinterpret_cast<wchar_t*>(lparam);
        text.copy(buffer, copied);
        buffer[copied] = L'\0';
        return static_cast<LRESULT>(copied);
    }
    return call_original(window, message, wparam, lparam);
}

}  // namespace

namespace kiv {

void leave_dialog_keys_to_dialog(HWND edit) { subclass(edit, log_procedure); }

void tell_chosen_item_as_text(HWND combo_box_ex) {
    subclass(reinterpret_cast<HWND>(SendMessageW(combo_box_ex, CBEM_GETCOMBOCONTROL, 0, 0)), inner_combo_procedure);
}

void raise_win_event(DWORD event, HWND window) {
    NotifyWinEvent(event, window, OBJID_CLIENT, CHILDID_SELF);
    if (listener) listener(event, window);
}

void listen_to_win_events(win_event_listener heard) { listener = heard; }

}  // namespace kiv
