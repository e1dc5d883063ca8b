// The dialog framework with a dialog of the test's own: binding, what the
// dialog procedure returns, and the anchored layout.
#include "resources/resource_ids.h"
#include "support/window_holder.h"
#include "ui/basic_dialog.h"
#include "ui/dlg_install.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A page-style dialog (the end page's template) that records what reaches it.
class recording_dialog final : public basic_dialog {
public:
    void update_texts() override {}
    void on_init() override { init_window = handle(); }
    void on_destroy() override { destroyed = true; }
    // Records each command, handled or not, and claims only those of IDC_STATUS, so the tests can
    // see both answers of the dialog procedure.
    bool on_command(int id, int code) override {
        commands.push_back({id, code});
        return id == IDC_STATUS;
    }
    bool on_sys_command(unsigned command) override {
        sys_commands.push_back(command);
        return true;
    }
    void lay_out(int cx, int cy, std::vector<layout_item> const& items) { layout_children(cx, cy, items); }

    HWND init_window = nullptr;
    bool destroyed = false;
    std::vector<std::pair<int, int>> commands;
    std::vector<unsigned> sys_commands;
};

// Maps the screen rectangle into the parent's client coordinates; a RECT is two points in memory,
// hence the count of 2.
RECT rect_in_parent(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The window keeps the address of `dialog`, so `dialog` has to outlive it. Members are destroyed
// in reverse order: `parent`, declared later, goes first while `dialog` still exists. Keep that
// order.
class dialog_framework : public ::testing::Test {
protected:
    void SetUp() override {
        parent.reset(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr));
        window = reinterpret_cast<HWND>(dialog.create(parent.get(), IDD_END));
        ASSERT_NE(window, nullptr);
    }
    recording_dialog dialog;
    window_holder parent;
    HWND window = nullptr;
};

}  // namespace

TEST_F(dialog_framework, binds_the_window_to_its_object_until_it_is_destroyed) {
    EXPECT_EQ(dialog.init_window, window) << "the handle is set before on_init";
    EXPECT_EQ(dialog.handle(), window);
    EXPECT_EQ(GetWindowLongPtrW(window, DWLP_USER), reinterpret_cast<LONG_PTR>(&dialog));
    // DestroyWindow sends its messages before it returns, so the results can be checked at once.
    // The member `window` is a stale handle from here on.
    DestroyWindow(window);
    EXPECT_TRUE(dialog.destroyed);
    EXPECT_EQ(dialog.handle(), nullptr);
}

TEST_F(dialog_framework, commands_not_handled_are_left_to_the_system) {
    // on_command returns false for IDC_RESULT, and the FALSE passed on tells the dialog manager to
    // do its default processing.
    EXPECT_EQ(dialog_procedure(window, WM_COMMAND, MAKEWPARAM(IDC_RESULT, BN_CLICKED), 0), FALSE);
    // A marker: the 0 read after the call can only come from the dialog procedure having stored
    // its own result over the 77.
    SetWindowLongPtrW(window, DWLP_MSGRESULT, 77);
    EXPECT_EQ(dialog_procedure(window, WM_COMMAND, MAKEWPARAM(IDC_STATUS, STN_CLICKED), 0), TRUE);
    EXPECT_EQ(GetWindowLongPtrW(window, DWLP_MSGRESULT), 0) << "a handled message's result is stored";
    // The command that was not handled is recorded too, so the handled one is at index 1.
    ASSERT_EQ(dialog.commands.size(), 2u);
    EXPECT_EQ(dialog.commands[1], std::make_pair(IDC_STATUS, static_cast<int>(STN_CLICKED)));
}

TEST_F(dialog_framework, system_commands_arrive_without_their_low_four_bits) {
    // Windows uses the low four bits of a system command itself, so they are masked off before any
    // comparison: 0x0012 & 0xFFF0 is 0x0010.
    dialog_procedure(window, WM_SYSCOMMAND, 0x0012, 0);
    ASSERT_EQ(dialog.sys_commands.size(), 1u);
    EXPECT_EQ(dialog.sys_commands[0], 0x0010u);
}

TEST_F(dialog_framework, messages_without_an_object_are_left_to_the_system) {
    // A plain STATIC window was never bound to a dialog object, so the procedure must cope with
    // finding none.
    window_holder plain(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(dialog_procedure(plain.get(), WM_COMMAND, IDOK, 0), FALSE);
}

TEST_F(dialog_framework, dialog_results_are_returned_or_stored_by_message) {
    // Cleared first, so that the 0 checked after the two calls shows that neither of them wrote
    // it. WM_INITDIALOG and WM_QUERYDRAGICON are among the few messages whose result a dialog
    // procedure returns directly; for others it stores the result and returns TRUE.
    SetWindowLongPtrW(window, DWLP_MSGRESULT, 0);
    EXPECT_EQ(set_dialog_result(window, WM_INITDIALOG, 5), 5);
    EXPECT_EQ(set_dialog_result(window, WM_QUERYDRAGICON, 9), 9);
    EXPECT_EQ(GetWindowLongPtrW(window, DWLP_MSGRESULT), 0);
    EXPECT_EQ(set_dialog_result(window, WM_NOTIFY, 42), TRUE);
    EXPECT_EQ(GetWindowLongPtrW(window, DWLP_MSGRESULT), 42);
}

TEST_F(dialog_framework, children_follow_their_anchors_when_the_dialog_grows) {
    RECT client{};
    GetClientRect(window, &client);
    HWND status = GetDlgItem(window, IDC_STATUS);
    HWND result = GetDlgItem(window, IDC_RESULT);
    RECT const status_before = rect_in_parent(status);
    RECT const result_before = rect_in_parent(result);
    // The new client size is only passed as numbers; the dialog window itself keeps its size. The
    // children move by the difference to the size recorded before, here 40 and 20 pixels.
    dialog.lay_out(client.right + 40, client.bottom + 20, {{move_y | size_x, status}, {0, result}});
    RECT const status_after = rect_in_parent(status);
    EXPECT_EQ(status_after.top, status_before.top + 20);
    EXPECT_EQ(status_after.left, status_before.left);
    EXPECT_EQ(status_after.right, status_before.right + 40);
    EXPECT_EQ(status_after.bottom - status_after.top, status_before.bottom - status_before.top);
    RECT const result_after = rect_in_parent(result);
    EXPECT_TRUE(EqualRect(&result_after, &result_before)) << "anchor 0 keeps its place and size";

    // The next layout counts from the size recorded by this one; no items
    // only records the size.
    dialog.lay_out(client.right + 40, client.bottom + 20, {});
    // Against the recorded size the width grows by 50 - 40 = 10 and the height by 20 - 20 = 0, so
    // move_x shifts the control by 10 and size_y leaves its height alone.
    dialog.lay_out(client.right + 50, client.bottom + 20, {{move_x | size_y, result}});
    RECT const moved = rect_in_parent(result);
    EXPECT_EQ(moved.left, result_before.left + 10);
    EXPECT_EQ(moved.bottom - moved.top, result_before.bottom - result_before.top);
}

// A nested pump that took WM_QUIT out of the queue and kept it would leave the outer modal loop
// running for good. The message is removed here with its exit code, so that it does not reach a
// later test.
TEST(message_pump, a_quit_message_is_posted_again_for_the_modal_loop) {
    PostQuitMessage(5);
    pump_messages(nullptr);
    MSG message{};
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 5u);
}
