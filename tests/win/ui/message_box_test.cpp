// Real message boxes under Wine: a second thread finds the box, reads it and
// presses a button, so the test reads back what a user would see.
#include "product/message_box.h"
#include "support/window_holder.h"
#include "winsys/error_text.h"
#include "winsys/window_helpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

struct seen_box {
    bool found = false;
    std::wstring caption;
    std::wstring text;
    HWND owner = nullptr;
    HICON icon = nullptr;
    int result = -1;
};

BOOL CALLBACK find_box(HWND window, LPARAM found) {
    wchar_t class_name[32] = {};
    GetClassNameW(window, class_name, 32);
    if (std::wstring(class_name) != L"#32770" || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

BOOL CALLBACK find_icon(HWND child, LPARAM icon) {
    wchar_t class_name[32] = {};
    GetClassNameW(child, class_name, 32);
    if (lstrcmpiW(class_name, L"Static") != 0 || (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
        return TRUE;
    if (IsWindowVisible(child))
        *reinterpret_cast<HICON*>(icon) = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
    return FALSE;
}

// Runs `show` on this thread; another thread waits for its box (30 seconds
// at most), reads it and presses `button`. If no box appears, the waiting
// thread ends this thread's modal loop with WM_QUIT.
seen_box answer_box(int button, std::function<int()> const& show) {
    seen_box seen;
    DWORD const shower = GetCurrentThreadId();
    std::thread watcher([&] {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            HWND box = nullptr;
            EnumThreadWindows(shower, find_box, reinterpret_cast<LPARAM>(&box));
            if (box) {
                seen.found = true;
                seen.caption = window_text(box);
                wchar_t text[1024] = {};
                GetDlgItemTextW(box, 0xFFFF, text, 1024);
                seen.text = text;
                seen.owner = GetWindow(box, GW_OWNER);
                EnumChildWindows(box, find_icon, reinterpret_cast<LPARAM>(&seen.icon));
                PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        PostThreadMessageW(shower, WM_QUIT, 0, 0);
    });
    seen.result = show();
    watcher.join();
    MSG quit;
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    return seen;
}


}  // namespace

TEST(message_box, shows_text_and_caption_and_returns_the_button) {
    auto const seen = answer_box(IDNO, [] { return message_box(L"Do you confirm?\nSecond line", L"Lumenix box", MB_YESNO); });
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.caption, L"Lumenix box");
    EXPECT_EQ(seen.text, L"Do you confirm?\nSecond line");
    EXPECT_EQ(seen.result, IDNO);
    EXPECT_EQ(seen.owner, nullptr) << "this thread has no window";
    EXPECT_EQ(seen.icon, LoadIconW(nullptr, IDI_QUESTION)) << "Yes/No boxes get the question icon";
}

TEST(message_box, an_ok_box_gets_the_warning_icon_and_a_retry_box_none) {
    auto const ok = answer_box(IDOK, [] { return message_box(L"text", L"caption", MB_OK); });
    ASSERT_TRUE(ok.found);
    EXPECT_EQ(ok.result, IDOK);
    EXPECT_EQ(ok.icon, LoadIconW(nullptr, IDI_WARNING));

    auto const retry = answer_box(IDCANCEL, [] { return message_box(L"text", L"caption", MB_RETRYCANCEL); });
    ASSERT_TRUE(retry.found);
    EXPECT_EQ(retry.result, IDCANCEL);
    EXPECT_EQ(retry.icon, nullptr);
}

TEST(message_box, an_empty_caption_is_the_default_caption) {
    // This test program has no version resource: its file name stands in.
    EXPECT_EQ(default_caption(), L"ui_tests");
    auto const seen = answer_box(IDOK, [] { return message_box(L"text", L"", MB_OK); });
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.caption, L"ui_tests");
}

// Wine shows MB_RTLREADING boxes like any other, so the right-to-left
// reading of an owner laid out right to left is checked with the flag rules
// in the portable tests.
TEST(message_box, belongs_to_the_owner_window_which_it_enables) {
    window_holder const owner(CreateWindowExW(WS_EX_LAYOUTRTL, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                              100, 100, 300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
    ASSERT_NE(owner.get(), nullptr);
    EnableWindow(owner.get(), FALSE);
    ASSERT_EQ(find_owner_window(), owner.get());
    auto const seen = answer_box(IDOK, [] { return message_box(L"text", L"caption", MB_OK); });
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.owner, owner.get());
    EXPECT_TRUE(IsWindowEnabled(owner.get())) << "a disabled owner is usable again after the box";
}

TEST(error_box, shows_the_system_text_with_the_default_caption) {
    auto const seen = answer_box(IDOK, [] { return error_box(170, 0); });
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.caption, default_caption());
    EXPECT_EQ(seen.text, error_text(170, 0));
    EXPECT_EQ(seen.icon, LoadIconW(nullptr, IDI_WARNING));
    EXPECT_EQ(seen.result, IDOK);
}
