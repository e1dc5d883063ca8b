// The options page's Browse button and the shell's real folder dialog,
// driven as a user would: what the dialog shows when OK is pressed is what
// the page takes.
#include "win/wizard_frame/frame_fixture.h"

#include "winsys/error_text.h"

#include <shlobj.h>

#include <chrono>
#include <functional>
#include <vector>

namespace {

bool has_class(HWND window, wchar_t const* name) {
    wchar_t class_name[32] = {};
    GetClassNameW(window, class_name, 32);
    return lstrcmpiW(class_name, name) == 0;
}

BOOL CALLBACK find_child_of_class(HWND child, LPARAM search) {
    auto* const wanted = reinterpret_cast<std::pair<wchar_t const*, HWND>*>(search);
    if (!has_class(child, wanted->first)) return TRUE;
    wanted->second = child;
    return FALSE;
}

HWND child_of_class(HWND window, wchar_t const* name) {
    std::pair<wchar_t const*, HWND> search{name, nullptr};
    EnumChildWindows(window, find_child_of_class, reinterpret_cast<LPARAM>(&search));
    return search.second;
}

// The visible dialog of this thread that `is_wanted` accepts; null when none.
using dialog_test = std::function<bool(HWND)>;

struct dialog_search {
    dialog_test const* is_wanted;
    HWND found = nullptr;
};

BOOL CALLBACK find_dialog(HWND window, LPARAM search) {
    auto* const s = reinterpret_cast<dialog_search*>(search);
    if (!has_class(window, L"#32770") || !IsWindowVisible(window) || !(*s->is_wanted)(window)) return TRUE;
    s->found = window;
    return FALSE;
}

HWND shown_dialog(dialog_test const& is_wanted) {
    dialog_search search{&is_wanted};
    EnumThreadWindows(GetCurrentThreadId(), find_dialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The folder dialog as a user sees it.
struct folder_dialog_window {
    HWND dialog;

    HWND edit() const { return child_of_class(dialog, L"Edit"); }
    std::wstring shown() const { return text_of(edit()); }
    void choose(std::wstring const& folder) const {
        SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(folder.c_str()));
    }
    void type(std::wstring const& text) const {
        SendMessageW(edit(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    void press(int id) const {
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }
    // The message box that the dialog shows; null while there is none.
    HWND message_box() const {
        return shown_dialog([this](HWND window) {
            return GetWindow(window, GW_OWNER) == dialog && GetDlgItem(window, 0xFFFF) != nullptr;
        });
    }
};

// One thing the user does in the folder dialog: true when done, false to be
// tried again a moment later (something awaited has not come yet).
using user_step = std::function<bool(folder_dialog_window const&)>;

// The user, acting on this thread from a timer while the dialog's modal loop
// runs: the shell's dialog is driven without any other thread, whose calls
// into Wine's window system the emulator here does not survive reliably.
struct user_at_dialog {
    std::vector<user_step> steps;
    std::size_t next = 0;
    bool busy = false;
    bool timed_out = false;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
};
user_at_dialog* acting_user = nullptr;

void CALLBACK user_acts(HWND, UINT, UINT_PTR, DWORD) {
    user_at_dialog& user = *acting_user;
    if (user.busy) return;
    user.busy = true;
    HWND const dialog = shown_dialog([](HWND window) { return child_of_class(window, L"SysTreeView32") != nullptr; });
    if (dialog && std::chrono::steady_clock::now() > user.deadline && !user.timed_out) {
        user.timed_out = true;
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    } else if (dialog && user.next < user.steps.size() && user.steps[user.next](folder_dialog_window{dialog})) {
        ++user.next;
    }
    user.busy = false;
}

class folder_dialog_test : public frame_test {
protected:
    // Clicks Browse on the options page and does `steps` in the folder
    // dialog; a dialog still open after a minute is cancelled.
    void browse(std::vector<user_step> steps) {
        user_at_dialog user{std::move(steps)};
        acting_user = &user;
        UINT_PTR const timer = SetTimer(nullptr, 0, 100, user_acts);
        HWND const button = page_item(2, IDC_BROWSE);
        SendMessageW(page(2), WM_COMMAND, MAKEWPARAM(IDC_BROWSE, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        KillTimer(nullptr, timer);
        acting_user = nullptr;
        EXPECT_FALSE(user.timed_out) << "the dialog stayed open";
        EXPECT_EQ(user.next, user.steps.size()) << "steps left undone";
    }

    std::wstring page_folder() const { return text_of(page_item(2, IDC_FOLDER)); }
};

}  // namespace

TEST_F(folder_dialog_test, ok_on_opening_keeps_the_folder_of_the_page) {
    // Only C:\\Program Files (x86) exists of it: the dialog selects that,
    // and still shows and returns the whole folder.
    std::wstring const folder = get_session().install_folder;
    std::wstring shown;
    browse({[&](folder_dialog_window const& window) {
        shown = window.shown();
        window.press(IDOK);
        return true;
    }});
    EXPECT_EQ(shown, folder);
    EXPECT_EQ(get_session().install_folder, folder);
    EXPECT_EQ(page_folder(), folder);
}

// The folders chosen are the prefix's own: a folder made or removed while
// the test program runs makes Wine's shell, which watches for changes, crash
// under the emulator here.
std::wstring const public_folder = L"C:\\users\\Public";

TEST_F(folder_dialog_test, a_chosen_folder_gets_the_product_folder) {
    std::wstring const result = public_folder + L"\\Lumenix 8";
    std::wstring shown;
    browse({[&](folder_dialog_window const& window) {
        window.choose(public_folder);
        shown = window.shown();
        window.press(IDOK);
        return true;
    }});
    EXPECT_EQ(shown, result);
    EXPECT_EQ(get_session().install_folder, result);
    EXPECT_EQ(page_folder(), result);
}

TEST_F(folder_dialog_test, a_typed_folder_is_taken_as_typed) {
    std::wstring const typed = L"D:\\New\\Lumenix 8";
    browse({[&](folder_dialog_window const& window) {
        window.type(typed);
        window.press(IDOK);
        return true;
    }});
    EXPECT_EQ(get_session().install_folder, typed) << "no tail is added to a typed folder";
    EXPECT_EQ(page_folder(), typed);
}

TEST_F(folder_dialog_test, a_typed_folder_that_cannot_be_one_is_refused_and_the_dialog_stays) {
    std::wstring const folder = get_session().install_folder;
    std::wstring message;
    bool stayed = false;
    browse({
        [](folder_dialog_window const& window) {
            window.type(L"C:\\New*dir");
            window.press(IDOK);
            return true;
        },
        [&](folder_dialog_window const& window) {
            HWND const box = window.message_box();
            if (!box) return false;
            message = item_text(box, 0xFFFF);
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            return true;
        },
        [&](folder_dialog_window const& window) {
            if (window.message_box()) return false;
            stayed = IsWindowVisible(window.dialog) != FALSE;
            window.press(IDCANCEL);
            return true;
        },
    });
    EXPECT_EQ(message, error_text(ERROR_BAD_PATHNAME, LANG_SYSTEM_DEFAULT));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(get_session().install_folder, folder);
}

TEST_F(folder_dialog_test, cancel_keeps_the_folder) {
    std::wstring const folder = get_session().install_folder;
    std::wstring shown;
    browse({[&](folder_dialog_window const& window) {
        window.choose(public_folder);
        shown = window.shown();
        window.press(IDCANCEL);
        return true;
    }});
    EXPECT_NE(shown, folder) << "another folder was chosen before Cancel";
    EXPECT_EQ(get_session().install_folder, folder);
    EXPECT_EQ(page_folder(), folder);
}
