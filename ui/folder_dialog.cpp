#include "ui/folder_dialog.h"

#include "install/folder_rules.h"
#include "language/current_error_text.h"
#include "winsys/window_helpers.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>

namespace {

bool same_name_by_system(std::wstring_view a, std::wstring_view b) {
    return lstrcmpiW(std::wstring(a).c_str(), std::wstring(b).c_str()) == 0;
}

bool valid_in_path(wchar_t c) {
    UINT const type = PathGetCharTypeW(c);
    return type != GCT_INVALID && (type & GCT_WILD) == 0;
}

UINT reading_order(HWND window) {
    return window && (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) ? MB_RTLREADING : 0;
}

// The file-system path of a shell item; empty when it has none.
std::wstring item_path(PCIDLIST_ABSOLUTE item) {
    wchar_t path[MAX_PATH] = {};
    if (!item || !SHGetPathFromIDListW(item, path)) return {};
    return path;
}

BOOL CALLBACK find_edit_box(HWND child, LPARAM found) {
    wchar_t class_name[16] = {};
    GetClassNameW(child, class_name, 16);
    if (lstrcmpiW(class_name, L"Edit") != 0) return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
}

class folder_dialog {
public:
    folder_dialog(std::wstring const& initial_path, std::wstring const& tail_text, std::wstring const& title_text)
        : title(title_text) {
        if (is_absolute_typed_path(initial_path)) path = initial_path;
        tail = usable_tail(tail_text, valid_in_path);
        apply_tail_to_path();
    }
    folder_dialog(folder_dialog const&) = delete;
    folder_dialog& operator=(folder_dialog const&) = delete;
    ~folder_dialog() {
        if (com_initialized) CoUninitialize();
    }

    std::wstring run(HWND owner) {
        HRESULT const initialized = CoInitialize(nullptr);
        if (FAILED(initialized)) {
            MessageBoxW(owner, error_text(static_cast<std::uint32_t>(initialized)).c_str(), nullptr,
                        MB_ICONWARNING | reading_order(owner));
            return {};
        }
        com_initialized = true;

        BROWSEINFOW info{};
        info.hwndOwner = owner;
        info.lpszTitle = title.empty() ? nullptr : title.c_str();
        info.ulFlags = BIF_NEWDIALOGSTYLE | BIF_RETURNFSANCESTORS | BIF_RETURNONLYFSDIRS;
        if (!tail.empty()) info.ulFlags |= BIF_VALIDATE | BIF_EDITBOX;
        info.lpfn = callback;
        info.lParam = reinterpret_cast<LPARAM>(this);
        PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
        if (!chosen) return {};
        std::wstring const chosen_path = item_path(chosen);
        CoTaskMemFree(chosen);
        // With an edit box the result is what it showed when OK was pressed,
        // whatever item the dialog returns: Wine's dialog returns the selected
        // item and never reports a text it could not resolve.
        if (typed_accepted || shown_accepted) return path;
        if (chosen_path.empty()) return {};
        path = chosen_path;
        return path;
    }

private:
    static int CALLBACK callback(HWND dialog, UINT message, LPARAM lparam, LPARAM self) {
        return reinterpret_cast<folder_dialog*>(self)->on_message(dialog, message, lparam);
    }

    int on_message(HWND dialog, UINT message, LPARAM lparam) {
        switch (message) {
        case BFFM_INITIALIZED:
            started = true;
            if (edit_box(dialog)) watch_ok_button(dialog);
            select_existing_part(dialog);
            return 0;
        case BFFM_SELCHANGED:
            if (started) selection_changed(dialog, reinterpret_cast<PCIDLIST_ABSOLUTE>(lparam));
            return 0;
        case BFFM_VALIDATEFAILEDW:
            // OK has already taken the text (see confirm); Windows then asks
            // about the same text when it names no existing folder.
            if (typed_accepted || shown_accepted) return 0;
            return accept_typed(dialog, reinterpret_cast<wchar_t const*>(lparam)) ? 0 : 1;
        default:
            return 0;
        }
    }

    // OK is seen before the dialog's own handling, which differs between
    // Windows and Wine, so that the result is always the edit box's text.
    void watch_ok_button(HWND dialog) {
        SetPropW(dialog, dialog_property, this);
        dialog_procedure = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&watching_procedure)));
    }

    static LRESULT CALLBACK watching_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
        auto* const self = static_cast<folder_dialog*>(GetPropW(dialog, dialog_property));
        WNDPROC const original = self->dialog_procedure;
        if (message == WM_COMMAND && LOWORD(wparam) == IDOK && !self->confirm(dialog)) return 0;
        if (message == WM_NCDESTROY) {
            SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
            RemovePropW(dialog, dialog_property);
        }
        return CallWindowProcW(original, dialog, message, wparam, lparam);
    }

    // OK pressed: the folder shown, or a typed text once it is a valid path.
    // False keeps the dialog open (the user has been told why).
    bool confirm(HWND dialog) {
        typed_accepted = shown_accepted = false;
        HWND const edit = edit_box(dialog);
        if (!edit) return true;
        std::wstring const text = window_text(edit);
        if (text == path) {
            shown_accepted = true;
            return true;
        }
        return accept_typed(dialog, text.c_str());
    }

    void apply_tail_to_path() {
        if (!tail.empty()) path = apply_tail(path, tail, same_name_by_system);
    }

    HWND edit_box(HWND dialog) const {
        HWND edit = nullptr;
        if (!tail.empty()) EnumChildWindows(dialog, find_edit_box, reinterpret_cast<LPARAM>(&edit));
        return edit;
    }

    void show_path(HWND edit) const {
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
        SendMessageW(edit, EM_SETSEL, 0, -1);
    }

    // The dialog opens on the deepest existing folder of the path and shows
    // the path itself, which stays the result until another folder is chosen.
    void select_existing_part(HWND dialog) {
        wchar_t folder[MAX_PATH] = {};
        lstrcpynW(folder, path.c_str(), MAX_PATH);
        bool found = false;
        while (folder[0] && !(found = PathIsDirectoryW(folder) != FALSE))
            if (!PathRemoveFileSpecW(folder)) break;
        if (found) {
            initial_selection = folder;
            SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(folder));
            SendMessageW(dialog, BFFM_SETEXPANDED, TRUE, reinterpret_cast<LPARAM>(folder));
        }
        if (HWND edit = edit_box(dialog)) show_path(edit);
    }

    void selection_changed(HWND dialog, PCIDLIST_ABSOLUTE item) {
        std::wstring const selected = item_path(item);
        HWND const edit = edit_box(dialog);
        // The selection made on opening (Windows may report it late) keeps the
        // folder the dialog was opened on.
        if (!initial_selection.empty() && lstrcmpiW(selected.c_str(), initial_selection.c_str()) == 0) {
            if (edit) show_path(edit);
            return;
        }
        initial_selection.clear();
        path = selected;
        // An item without a file-system path gives no folder, tail or not.
        if (!path.empty()) apply_tail_to_path();
        if (edit) show_path(edit);
        else if (tail.empty()) SendMessageW(dialog, BFFM_ENABLEOK, 0, !selected.empty());
    }

    // A typed folder that the dialog could not find (it need not exist):
    // accepted when it is a valid path, else the user is told why.
    bool accept_typed(HWND dialog, wchar_t const* typed) {
        std::uint32_t error = 0;
        std::wstring qualified;
        typed_path prepared = prepare_typed_path(typed ? typed : L"");
        if (prepared.error) {
            error = prepared.error;
        } else {
            if (prepared.use_current_directory) {
                wchar_t current[MAX_PATH] = {};
                if (GetCurrentDirectoryW(MAX_PATH, current) == 0) error = GetLastError();
                prepared.text = current;
            }
            wchar_t buffer[MAX_PATH] = {};
            if (!error) {
                if (!PathSearchAndQualifyW(prepared.text.c_str(), buffer, MAX_PATH) ||
                    !std::all_of(buffer, buffer + lstrlenW(buffer), valid_in_path))
                    error = ERROR_BAD_PATHNAME;
                qualified = buffer;
            }
        }
        if (error) {
            MessageBoxW(dialog, error_text(error, LANG_SYSTEM_DEFAULT).c_str(), nullptr,
                        MB_ICONWARNING | reading_order(dialog));
            return false;
        }
        typed_accepted = true;
        path = qualified;
        return true;
    }

    static constexpr wchar_t dialog_property[] = L"kiv.folder_dialog";

    std::wstring path;
    std::wstring tail;
    std::wstring title;
    bool com_initialized = false;
    bool started = false;
    bool typed_accepted = false;
    bool shown_accepted = false;         // OK was pressed on the path the edit box showed
    std::wstring initial_selection;      // the folder selected on opening, until another is chosen
    WNDPROC dialog_procedure = nullptr;  // the dialog's own window procedure
};

}  // namespace

std::wstring browse_for_folder(std::wstring const& initial_path, std::wstring const& tail,
                               std::wstring const& title) {
    HWND const owner = find_owner_window();
    folder_dialog dialog(initial_path, tail, title);
    return dialog.run(owner);
}
