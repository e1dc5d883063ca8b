// LumenixSetup.exe installed with the keyboard alone, with real keystrokes
// (SendInput), in English and in German: Tab reaches every control of every
// page and leaves the log box both ways, every access key reaches its
// control, Escape on the exit question keeps the wizard, the arrow keys walk
// the language list without changing anything until Enter, and Enter does
// the rest. Every control that takes the focus is read through the
// accessibility interface (MSAA): its name is readable text.
#include "win/wizard/setup_wizard.h"

#include "product/product.h"
#include "support/keyboard_input.h"
#include "product/text_ids.h"
#include "product/texts.h"
#include "support/setup_module.h"
#include "ui/access_keys.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <oleacc.h>

#include <set>
#include <string>
#include <vector>

namespace {

constexpr int english = 1, german = 2;
constexpr int english_entry = 1, german_entry = 2;

std::wstring text(unsigned id, int language) { return load_text(id, language, setup_module()); }
std::wstring long_title(int language) { return text(text_installer, language) + L" \u2013 " + product_full_name(); }

// One key, or keys held together (the first ones down until the last is
// pressed), as the keyboard sends them.
void press(std::vector<WORD> const& keys) {
    send_keys(keys);
    Sleep(400);  // for the wizard to take the keys
}

// The window that has the keyboard focus in the wizard's thread.
HWND focus_of(HWND frame) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(frame, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

// Waits (five seconds at most) until the focus is on `expected`, or, with
// `away`, anywhere else: the wizard takes the keys in its own time.
bool focus_on(HWND frame, HWND expected, bool away = false) {
    return setup_wizard::wait_until([&] { return (focus_of(frame) == expected) != away; }, 5000);
}

// The name that a screen reader reads for `window`, through MSAA.
std::wstring accessible_name(HWND window) {
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&accessible))) ||
        !accessible)
        return {};
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    std::wstring read;
    if (SUCCEEDED(accessible->get_accName(self, &name)) && name) read.assign(name, SysStringLen(name));
    SysFreeString(name);
    accessible->Release();
    return read;
}

// Text a person can hear: no control characters but line ends, no
// replacement characters or lone surrogates, and at least one letter.
bool readable(std::wstring const& name) {
    bool letter = false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        wchar_t const c = name[i];
        if (c < 0x20 && c != L'\r' && c != L'\n' && c != L'\t') return false;
        if (c == 0xFFFD || (c >= 0xE000 && c <= 0xF8FF)) return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= name.size() || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        if (is_access_key_letter(c)) letter = true;
    }
    return letter;
}


// Alt with the access key that `control` shows.
void press_access_key(HWND control) {
    wchar_t const key = access_key_of(control_text(control));
    ASSERT_NE(key, 0) << "no access key on \"" << std::string(control_text(control).begin(), control_text(control).end()) << "\"";
    WORD const vk = key_of(key);
    ASSERT_NE(vk, 0) << "the key " << static_cast<int>(key) << " is not on the keyboard";
    press({VK_MENU, vk});
}

class keyboard_walk {
public:
    explicit keyboard_walk(setup_wizard& wizard) : wizard_(wizard) {}

    // Tab from the focus until it comes back, then Shift+Tab the same way:
    // the windows reached, each read through MSAA on the way.
    std::set<HWND> tab_round() {
        std::set<HWND> reached;
        HWND const start = focus_of(wizard_.frame());
        for (WORD shift : {WORD{0}, WORD{VK_SHIFT}}) {
            for (int step = 0; step < 12; ++step) {
                if (shift) press({VK_SHIFT, VK_TAB});
                else press({VK_TAB});
                HWND const focus = focus_of(wizard_.frame());
                if (!focus) {
                    ADD_FAILURE() << "the focus is nowhere after Tab";
                    break;
                }
                reached.insert(focus);
                expect_readable_name(focus);
                if (focus == start) break;
            }
            EXPECT_EQ(focus_of(wizard_.frame()), start) << "Tab and Shift+Tab come round to where they started";
        }
        return reached;
    }

    void expect_readable_name(HWND window) {
        std::wstring const name = accessible_name(window);
        EXPECT_TRUE(readable(name)) << "control " << GetDlgCtrlID(window) << " reads as \""
                                    << std::string(name.begin(), name.end()) << "\"";
    }

private:
    setup_wizard& wizard_;
};

// The control a tab round must reach: the ComboBoxEx's inner combo box
// stands for the list.
HWND focusable(HWND control) {
    wchar_t class_name[32] = {};
    GetClassNameW(control, class_name, 32);
    if (std::wstring(class_name) == L"ComboBoxEx32")
        return reinterpret_cast<HWND>(SendMessageW(control, CBEM_GETCOMBOCONTROL, 0, 0));
    return control;
}

// The cases run in this order in one prefix: the English installation is a
// first one, the German one a reinstallation over it (its folder then stays
// as it is, and its label and box cannot be changed).
// COM for this thread while it lives (MSAA's objects need it).
struct com_apartment {
    com_apartment() { CoInitialize(nullptr); }
    ~com_apartment() { CoUninitialize(); }
    com_apartment(com_apartment const&) = delete;
    com_apartment& operator=(com_apartment const&) = delete;
};

struct walk_case {
    wchar_t const* desktop;
    int language;
    int list_entry;  // the entry Enter settles on after the walk
    bool reinstallation;
};

}  // namespace

class keyboard_install : public ::testing::TestWithParam<walk_case> {};

TEST_P(keyboard_install, with_the_keyboard_alone) {
    walk_case const row = GetParam();
    setup_wizard wizard(row.desktop);
    ASSERT_TRUE(wizard.started());
    // After the wizard's desktop is joined (a thread with a window cannot
    // change desktops), and ended before it is left.
    com_apartment const com;
    {
        HWND const frame = wizard.frame();
        SetForegroundWindow(frame);
        keyboard_walk walk(wizard);

        // The start page: the label's key leads into the list; the arrow
        // keys walk it, past languages without texts, and change nothing.
        ASSERT_EQ(wizard.page_shown(), IDD_START);
        EXPECT_EQ(accessible_name(GetDlgItem(frame, -1)), product_full_name()) << "the picture is named";
        HWND const list = focusable(wizard.page_item(IDC_LANGUAGE_LIST));
        press_access_key(wizard.page_item(IDC_LANGUAGE_LABEL));
        ASSERT_TRUE(focus_on(frame, list)) << "Alt with the label's key reaches the list";
        walk.expect_readable_name(list);
        for (int step = 0; step < 6; ++step) press({VK_DOWN});
        EXPECT_EQ(wizard.wait_for_message_box(500), nullptr) << "no box on the way";
        EXPECT_EQ(wizard.frame_text(0), long_title(english)) << "nothing changed on the way";
        for (int step = 0; step < 6 - (row.list_entry - english_entry); ++step) press({VK_UP});
        ASSERT_EQ(wizard.language_list_selection(), row.list_entry);
        if (row.language != english) {
            press({VK_RETURN});
            EXPECT_TRUE(setup_wizard::wait_until([&] { return wizard.frame_text(0) == long_title(row.language); }));
            EXPECT_EQ(wizard.page_shown(), IDD_START) << "Enter settled the language";
        }
        if (row.reinstallation) {
            // The longest status line of the start page, wrapped, not cut.
            EXPECT_EQ(wizard.page_text(IDC_STATUS), format_text(text(text_click_continue_or_exit, row.language),
                                                                 text(text_next, row.language),
                                                                 text(text_cancel, row.language)));
            EXPECT_TRUE(wizard.screenshot(std::wstring(row.desktop) + L"_reinstall_start"));
        }
        std::set<HWND> const start_reached = walk.tab_round();
        for (HWND expected : {list, GetDlgItem(frame, IDOK), GetDlgItem(frame, IDCANCEL)})
            EXPECT_TRUE(start_reached.count(expected)) << "Tab reaches control " << GetDlgCtrlID(expected);

        // The mode page, with Next's key: its radio buttons by theirs.
        press_access_key(GetDlgItem(frame, IDOK));
        ASSERT_TRUE(setup_wizard::wait_until([&] { return wizard.page_shown() == IDD_MODE; }, 5000));
        press_access_key(wizard.page_item(IDC_ADVANCED));
        EXPECT_EQ(SendMessageW(wizard.page_item(IDC_ADVANCED), BM_GETCHECK, 0, 0), BST_CHECKED);
        press_access_key(wizard.page_item(IDC_QUICK));
        EXPECT_EQ(SendMessageW(wizard.page_item(IDC_QUICK), BM_GETCHECK, 0, 0), BST_CHECKED);
        press_access_key(wizard.page_item(IDC_ADVANCED));
        std::set<HWND> const mode_reached = walk.tab_round();
        for (HWND expected : {wizard.page_item(IDC_ADVANCED), GetDlgItem(frame, IDC_BACK), GetDlgItem(frame, IDOK),
                              GetDlgItem(frame, IDCANCEL)})
            EXPECT_TRUE(mode_reached.count(expected)) << "Tab reaches control " << GetDlgCtrlID(expected);
        // Back's key, then Enter back to this page.
        press_access_key(GetDlgItem(frame, IDC_BACK));
        EXPECT_TRUE(setup_wizard::wait_until([&] { return wizard.page_shown() == IDD_START; }, 5000));
        press({VK_RETURN});
        ASSERT_TRUE(setup_wizard::wait_until([&] { return wizard.page_shown() == IDD_MODE; }, 5000));

        // Escape asks; Escape on the question keeps the wizard.
        press({VK_ESCAPE});
        HWND const question = wizard.wait_for_message_box(10000);
        ASSERT_NE(question, nullptr) << "Escape asks before leaving";
        SetForegroundWindow(question);
        press({VK_ESCAPE});
        Sleep(500);
        EXPECT_TRUE(IsWindow(frame)) << "Escape on the question keeps the wizard";
        EXPECT_EQ(wizard.wait_for_exit(500), -1);
        if (IsWindow(question)) wizard.answer(question, IDNO);
        SetForegroundWindow(frame);

        // The options page: the label's key reaches the folder box, the
        // check boxes' keys turn them off and on again.
        press({VK_RETURN});
        ASSERT_TRUE(setup_wizard::wait_until([&] { return wizard.page_shown() == IDD_OPTIONS; }, 5000));
        if (!row.reinstallation) {
            press_access_key(wizard.page_item(IDC_FOLDER_LABEL));
            EXPECT_TRUE(focus_on(frame, wizard.page_item(IDC_FOLDER)));
        }
        for (int id : {IDC_START_MENU_SHORTCUT, IDC_DESKTOP_SHORTCUT}) {
            HWND const box = wizard.page_item(id);
            press_access_key(box);
            EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "control " << id;
            press_access_key(box);
            EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED) << "control " << id;
        }
        EXPECT_NE(access_key_of(control_text(wizard.page_item(IDC_BROWSE))), 0) << "Browse has a key too";
        std::set<HWND> const options_reached = walk.tab_round();
        for (int id : {IDC_FOLDER, IDC_BROWSE, IDC_START_MENU_SHORTCUT, IDC_DESKTOP_SHORTCUT}) {
            if (!IsWindowEnabled(wizard.page_item(id))) continue;  // Browse, for a reinstallation
            EXPECT_TRUE(options_reached.count(wizard.page_item(id))) << "Tab reaches control " << id;
        }

        // The install page: Tab leaves the log box both ways.
        press({VK_RETURN});
        ASSERT_TRUE(setup_wizard::wait_until([&] { return wizard.page_shown() == IDD_INSTALL; }, 5000));
        HWND const log = wizard.page_item(IDC_LOG);
        EXPECT_TRUE(focus_on(frame, log)) << "the page's first control has the focus";
        walk.expect_readable_name(log);
        press({VK_TAB});
        EXPECT_TRUE(focus_on(frame, log, true)) << "Tab leaves the log box";
        press({VK_SHIFT, VK_TAB});
        EXPECT_TRUE(focus_on(frame, log));
        press({VK_SHIFT, VK_TAB});
        EXPECT_TRUE(focus_on(frame, log, true)) << "Shift+Tab leaves the log box";
        press({VK_TAB});
        ASSERT_TRUE(focus_on(frame, log));

        // Enter from the log box installs (the reinstallation: Install's
        // key); the focus is then on Next, and the next Enter shows the
        // end, and the Enter there leaves.
        std::wstring const before = wizard.page_text(IDC_STATUS);
        if (row.reinstallation) press_access_key(GetDlgItem(frame, IDOK));
        else press({VK_RETURN});
        EXPECT_TRUE(setup_wizard::wait_until(
            [&] { return wizard.page_text(IDC_STATUS) != before && wizard.frame_button_enabled(IDCANCEL); }, 300000));
        EXPECT_EQ(wizard.page_text(IDC_STATUS),
                  format_text(text(text_click_continue, row.language), text(text_next, row.language)));
        EXPECT_TRUE(focus_on(frame, GetDlgItem(frame, IDOK))) << "the focus on Next after the run";
        EXPECT_EQ(accessible_name(wizard.page_item(IDC_PROGRESS)),
                  format_text(text(text_installation_of, row.language), product_full_name()))
            << "the progress bar is named";
        EXPECT_TRUE(wizard.screenshot(std::wstring(row.desktop) + L"_installed"));
        press({VK_RETURN});
        ASSERT_TRUE(setup_wizard::wait_until([&] { return wizard.page_shown() == IDD_END; }, 5000));
        press({VK_RETURN});
        EXPECT_EQ(wizard.wait_for_exit(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(languages, keyboard_install,
                         ::testing::Values(walk_case{L"keyboard_english", english, english_entry, false},
                                           walk_case{L"keyboard_german", german, german_entry, true}),
                         [](auto const& info) { return info.param.language == english ? "english" : "german"; });
