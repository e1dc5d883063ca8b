/*
 * Drives the wizard's frame on the test's own thread and reads back what it shows. The frame reads
 * the session and the remembered size while it is created and writes the size when it is
 * destroyed, so set-up prepares both before creating it, and tear-down destroys it before deleting
 * the size. Clicks are sent and have taken effect on return, while real keys and WinEvents arrive
 * only as messages are pumped. A message box blocks the thread, so a second thread answers it.
 * Session, language, frame object and event list are shared by the whole process.
 */
#include "frame_fixture.h"

#include "language/language.h"
#include "support/keyboard_input.h"
#include "winsys/registry.h"

#include <chrono>
#include <thread>
#include <vector>

std::wstring text_of(HWND window) {
    int const length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    // GetWindowTextLengthW may report more than the text has, so the string is cut to the number
    // of characters really copied, without the terminator.
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

std::wstring item_text(HWND dialog, int id) { return text_of(GetDlgItem(dialog, id)); }

void reset_session() {
    install_session& session = get_session();
    session.install_folder = L"C:\\Program Files (x86)\\Veltrand Works\\Lumenix 8";
    session.start_menu_shortcut = true;
    session.desktop_shortcut = true;
    session.advanced_mode = false;
    session.installation_done = false;
    session.installed_state = not_installed;
    session.installed_version = 0;
    session.installed_version_text.clear();
    // The language is kept outside the session; without this line a test that follows a German one
    // would start in German.
    kiv::set_language(1);
}

namespace {

BOOL CALLBACK find_message_box(HWND window, LPARAM found) {
    wchar_t class_name[16] = {};
    GetClassNameW(window, class_name, 16);
    // A message box is a visible top-level dialog whose text control has the id 0xFFFF. Returning
    // FALSE ends the enumeration with the handle stored through `found`.
    if (std::wstring(class_name) != L"#32770" || !IsWindowVisible(window) || !GetDlgItem(window, 0xFFFF))
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

}  // namespace

// The action blocks in the box's own message loop while the watcher polls every 50 ms. Joining
// before the return makes `seen` readable without a lock. When no box appears, the call lasts the
// full ten seconds.
answered_box answer_box(int button, std::function<void()> const& action) {
    answered_box seen;
    // Taken before the watcher starts; inside the lambda it would be the watcher's own id.
    DWORD const thread = GetCurrentThreadId();
    std::thread watcher([&] {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            HWND box = nullptr;
            EnumThreadWindows(thread, find_message_box, reinterpret_cast<LPARAM>(&box));
            if (box) {
                seen.shown = true;
                seen.caption = text_of(box);
                wchar_t text[2048] = {};
                GetDlgItemTextW(box, 0xFFFF, text, 2048);
                seen.text = text;
                PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    action();
    watcher.join();
    return seen;
}

wrapped_lines lines_of(HWND control) {
    RECT client{};
    GetClientRect(control, &client);
    std::wstring const text = text_of(control);
    HDC const dc = GetDC(control);
    // A DC from GetDC starts with the system font, so the control's font must be selected or the
    // lines would break elsewhere.
    HGDIOBJ const old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    RECT needed{0, 0, client.right, 0};
    DrawTextW(dc, text.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    int const line = metrics.tmHeight > 0 ? metrics.tmHeight : 1;
    // Both heights are divided rounding down: with lines of 16 pixels, a text 32 high needs 2
    // lines and a control 40 high has room for 2.
    return {static_cast<int>(needed.bottom / line), static_cast<int>(client.bottom / line)};
}

namespace {

// A WinEvent callback gets no pointer of the caller's, so the events are collected here. Each
// event_hook empties the list at both ends of its life, so only one may live at a time.
std::vector<heard_event> heard_events;

// Called from this thread's message loop, because the hook is out of context: nothing is heard
// unless messages are pumped, and visibility and text are read at that moment.
void CALLBACK hear_event(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG, DWORD, DWORD) {
    if (!window) return;
    heard_events.push_back({event, window, object, IsWindowVisible(window) != FALSE, text_of(window)});
}

}  // namespace

event_hook::event_hook() {
    heard_events.clear();
    hook_ = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, hear_event, GetCurrentProcessId(), 0,
                            WINEVENT_OUTOFCONTEXT);
    EXPECT_NE(hook_, nullptr);
}

event_hook::~event_hook() {
    if (hook_) UnhookWinEvent(hook_);
    heard_events.clear();
}

std::vector<heard_event> event_hook::heard(DWORD event) const {
    std::vector<heard_event> chosen;
    for (heard_event const& one : heard_events)
        if (event == 0 || one.event == event) chosen.push_back(one);
    return chosen;
}

void event_hook::clear() { heard_events.clear(); }

void pump_for(HWND frame, DWORD ms) {
    DWORD const start = GetTickCount();
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // A message taken as a dialog key must not be dispatched as well, or it would act
            // twice.
            if (frame && IsDialogMessageW(frame, &message)) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(10);
    } while (GetTickCount() - start < ms);
}

void press_keys(HWND frame, std::vector<WORD> const& keys) {
    send_keys(keys);
    pump_for(frame, 300);
}

void frame_test::create_reinstallation_frame_in(int language) {
    destroy_frame();
    get_session().installed_state = same_installed;
    get_session().installed_version_text = L"8.2c";
    kiv::set_language(language);
    create_frame();
}

void forget_installer_size() {
    if (kiv::registry_key key = kiv::open_key(kiv::registry_root::current_user, L"Software\\Veltrand Works"))
        kiv::delete_value(key, L"InstallerSize");
}

void frame_test::SetUp() {
    reset_session();
    forget_installer_size();
    create_frame();
}

void frame_test::TearDown() {
    destroy_frame();
    reset_session();
    forget_installer_size();
}

// The frame object travels as the LPARAM of WM_INITDIALOG and is bound to the window there. A
// failed ASSERT leaves only this function, not a test that calls it.
void frame_test::create_frame() {
    // As the program makes it, but modeless.
    std::vector<std::byte> const shown = dialog_template_in_user_font(IDD_MAIN);
    ASSERT_FALSE(shown.empty());
    frame = CreateDialogIndirectParamW(kiv::resource_module(), reinterpret_cast<DLGTEMPLATE const*>(shown.data()),
                                       nullptr, dialog_procedure, reinterpret_cast<LPARAM>(&get_main_frame()));
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(get_main_frame().handle(), frame);
}

// Clearing the handle lets TearDown follow a test that has already destroyed its frame.
void frame_test::destroy_frame() {
    if (frame) DestroyWindow(frame);
    frame = nullptr;
}

// Sent even when the button is disabled, so the frame itself has to refuse it.
void frame_test::click(int id) {
    SendMessageW(frame, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(frame, id)));
}

HWND frame_test::page(int index) const {
    // The pages are the frame's dialog children, in the order it made them.
    for (HWND child = GetWindow(frame, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t class_name[16] = {};
        GetClassNameW(child, class_name, 16);
        if (std::wstring(class_name) != L"#32770") continue;
        // Each page is known by a control of its own, and the end page by IDC_RESULT without a
        // language list.
        if (GetDlgItem(child, IDC_LANGUAGE_LIST) && index == 0) return child;
        if (GetDlgItem(child, IDC_QUICK) && index == 1) return child;
        if (GetDlgItem(child, IDC_FOLDER) && index == 2) return child;
        if (GetDlgItem(child, IDC_LOG) && index == 3) return child;
        if (GetDlgItem(child, IDC_RESULT) && !GetDlgItem(child, IDC_LANGUAGE_LIST) && index == 4) return child;
    }
    return nullptr;
}

// Gives -1 when no page is visible, which includes a hidden frame, since IsWindowVisible looks at
// the parents too.
int frame_test::shown_page() const {
    int shown = -1;
    for (int index = 0; index < 5; ++index)
        if (IsWindowVisible(page(index))) {
            EXPECT_EQ(shown, -1) << "one page at a time";
            shown = index;
        }
    EXPECT_EQ(shown, get_main_frame().page_shown());
    return shown;
}
