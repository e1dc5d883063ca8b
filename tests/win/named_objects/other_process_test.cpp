// The setup lock and mutex and the instance count against another process of
// the product (tests/fixtures/named_objects), and a second setup program.
// Every 32-bit process start costs seconds here: one helper serves the whole
// suite, its steps in order, and every wait has a time limit.
//
// Every process here is an administrator's (Wine's user is one), and Wine
// stores whatever owner a creator names: a mutex "made by an ordinary user"
// is one whose owner is the helper's user and whose DACL lets everyone do
// everything, as a user's program would make it, rather than one made by
// another account. What the setup lock decides is read from that owner and
// DACL, so it is the same decision that such a mutex meets on Windows.
#include "guarded_files/folder_rights.h"
#include "install/install_session.h"
#include "product/application_id.h"
#include "product/shared_objects.h"
#include "support/process_windows.h"
#include "support/test_paths.h"
#include "language/current_error_text.h"
#include "winsys/kernel_handle.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

using kiv::kernel_handle;

namespace {

constexpr DWORD answer_time_limit_ms = 60000;

// The helper program, driven through its standard input and output.
class helper_process {
public:
    explicit helper_process(std::wstring const& application_id) {
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        kernel_handle child_input, child_output;
        if (!CreatePipe(child_input.out(), input_.out(), &inheritable, 0) ||
            !CreatePipe(output_.out(), child_output.out(), &inheritable, 0))
            return;
        SetHandleInformation(input_.get(), HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(output_.get(), HANDLE_FLAG_INHERIT, 0);

        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = child_input.get();
        startup.hStdOutput = child_output.get();
        startup.hStdError = child_output.get();
        std::wstring command = L"\"" + fixture_path(L"object_holder.exe") + L"\" " + application_id;
        PROCESS_INFORMATION started{};
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                            &startup, &started))
            return;
        CloseHandle(started.hThread);
        process_ = kernel_handle(started.hProcess);
    }
    helper_process(helper_process const&) = delete;
    helper_process& operator=(helper_process const&) = delete;
    // Ends the helper: at the end of its input, or killed after a while.
    ~helper_process() {
        input_.reset();
        if (process_ && WaitForSingleObject(process_.get(), 20000) != WAIT_OBJECT_0)
            TerminateProcess(process_.get(), 1);
    }

    bool started() const { return static_cast<bool>(process_); }

    // Sends one command and returns the answer line; empty when none came in
    // time or the helper ended.
    std::string ask(char const* command) {
        std::string line = std::string(command) + "\n";
        DWORD written = 0;
        if (!WriteFile(input_.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr)) return {};
        return read_line();
    }

    // Whether the helper ended within the time limit.
    bool ended() { return WaitForSingleObject(process_.get(), answer_time_limit_ms) == WAIT_OBJECT_0; }

private:
    std::string read_line() {
        ULONGLONG const deadline = GetTickCount64() + answer_time_limit_ms;
        for (;;) {
            if (auto end = pending_.find('\n'); end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return line;
            }
            DWORD available = 0;
            if (!PeekNamedPipe(output_.get(), nullptr, 0, nullptr, &available, nullptr)) return {};
            if (available == 0) {
                if (GetTickCount64() > deadline) return {};
                Sleep(10);
                continue;
            }
            char buffer[256];
            DWORD read = 0;
            if (!ReadFile(output_.get(), buffer, std::min<DWORD>(available, sizeof buffer), &read, nullptr)) return {};
            pending_.append(buffer, read);
        }
    }

    kernel_handle input_, output_, process_;
    std::string pending_;
};

class other_process : public ::testing::Test {
protected:
    // The helper uses this program's application id, so the session's setup
    // mutex and count_instances() of this process are the ones it meets.
    static void SetUpTestSuite() { helper = std::make_unique<helper_process>(application_id()); }
    static void TearDownTestSuite() { helper.reset(); }
    void SetUp() override { ASSERT_TRUE(helper->started()); }

    static std::unique_ptr<helper_process> helper;
};
std::unique_ptr<helper_process> other_process::helper;

}  // namespace

TEST_F(other_process, try_lock_fails_while_the_other_process_holds_the_setup_mutex) {
    kiv::setup_lock& setup_mutex = get_session().setup_mutex;
    ASSERT_EQ(helper->ask("lock"), "1");
    EXPECT_FALSE(setup_mutex.try_lock());
    EXPECT_FALSE(setup_mutex.owned());
    ASSERT_EQ(helper->ask("release"), "ok");
    EXPECT_TRUE(setup_mutex.try_lock());
    EXPECT_TRUE(setup_mutex.owned());
    EXPECT_EQ(helper->ask("lock"), "0") << "this process holds it now";
    setup_mutex.release();
    EXPECT_EQ(helper->ask("lock"), "1");
    EXPECT_EQ(helper->ask("release"), "ok");
}

TEST_F(other_process, count_instances_sees_the_other_process_and_leaves_the_count_as_it_was) {
    EXPECT_EQ(count_instances(), 1u);
    ASSERT_EQ(helper->ask("add"), "1");
    EXPECT_EQ(count_instances(), 2u);
    EXPECT_EQ(count_instances(), 2u);
    EXPECT_EQ(helper->ask("count"), "2");
    EXPECT_EQ(count_instances(), 2u);
    ASSERT_EQ(helper->ask("drop"), "ok");
    EXPECT_EQ(count_instances(), 1u) << "the destroyed counter took its unit back";
}

// Another elevated run (the helper taking the setup lock as a setup program
// does) keeps this one out, and this one the other, in turn.
TEST_F(other_process, two_elevated_runs_exclude_each_other) {
    kiv::setup_lock& setup_mutex = get_session().setup_mutex;
    ASSERT_EQ(helper->ask("setup"), "1");
    EXPECT_FALSE(setup_mutex.try_lock());
    EXPECT_FALSE(setup_mutex.owned());
    ASSERT_EQ(helper->ask("unsetup"), "ok");
    EXPECT_TRUE(setup_mutex.try_lock());
    EXPECT_EQ(helper->ask("setup"), "0") << "this process holds it now";
    setup_mutex.release();
    EXPECT_EQ(helper->ask("setup"), "1");
    EXPECT_EQ(helper->ask("unsetup"), "ok");
}

// The product's setup mutex made first, and held, by an ordinary user: the
// elevated runs pass it by, and still keep each other out.
TEST_F(other_process, a_setup_mutex_made_first_by_an_ordinary_user_keeps_no_administrator_out) {
    ASSERT_EQ(helper->ask("squat"), "1");
    std::wstring const squatted = application_id() + L"-squatted";
    kiv::setup_lock first(squatted);
    EXPECT_TRUE(first.try_lock());
    kiv::setup_lock second(squatted);
    EXPECT_FALSE(second.try_lock()) << "the administrators' lock keeps another run out on its own";
    first.release();
    EXPECT_TRUE(second.try_lock());
}

// The mutex that the product looks for is still made and held with the
// lock: owned by the administrators, and open to others only to find it and
// see that it is held.
TEST_F(other_process, the_setup_mutex_is_made_for_the_product_and_kept_by_the_administrators) {
    kiv::setup_lock& setup_mutex = get_session().setup_mutex;
    ASSERT_TRUE(setup_mutex.try_lock());
    EXPECT_EQ(helper->ask("lock"), "0") << "the product finds it held";
    std::optional<kiv::object_rights> const rights = kiv::read_object_rights(setup_mutex.handle());
    ASSERT_TRUE(rights);
    EXPECT_TRUE(rights->owner_trusted);
    EXPECT_TRUE(rights->has_dacl);
    for (kiv::access_entry const& entry : rights->entries) {
        if (entry.who == kiv::trustee::other) {
            EXPECT_EQ(entry.mask, 0x0001u) << "MUTANT_QUERY_STATE only";
        }
    }
    EXPECT_TRUE(kiv::kept_by_administrators(*rights, kiv::guarded_rights::taking));
    setup_mutex.release();
    EXPECT_EQ(helper->ask("lock"), "1") << "free for the product's registration run";
    EXPECT_EQ(helper->ask("release"), "ok");
}

TEST_F(other_process, a_mutex_abandoned_by_an_ended_process_counts_as_taken) {
    kiv::setup_lock& setup_mutex = get_session().setup_mutex;
    ASSERT_EQ(helper->ask("lock"), "1");
    ASSERT_EQ(helper->ask("setup"), "1");
    ASSERT_EQ(helper->ask("add"), "1");
    EXPECT_FALSE(setup_mutex.try_lock());
    helper->ask("abandon");
    ASSERT_TRUE(helper->ended());
    EXPECT_TRUE(setup_mutex.try_lock()) << "the lock file went with its holder";
    EXPECT_TRUE(setup_mutex.owned());
    setup_mutex.release();
    // A process killed before its destructors ran cannot take its unit back.
    EXPECT_EQ(count_instances(), 2u);
}

TEST(second_setup_program, ends_with_exit_code_0_while_another_holds_the_setup_mutex) {
    // The setup program's own application id is "Lumenix8".
    kiv::named_mutex product_mutex(setup_mutex_name(L"Lumenix8"), false, true);
    ASSERT_TRUE(product_mutex.try_lock());
    kiv::instance_counter product_instances(instance_semaphore_name(L"Lumenix8"));
    ASSERT_EQ(product_instances.count(), 1u);

    std::wstring command = L"\"" + setup_program_path() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &started));
    CloseHandle(started.hThread);
    kernel_handle process(started.hProcess);
    // It tells the user that another setup program runs, and ends once the
    // message is answered.
    std::wstring busy_text, busy_caption;
    auto const deadline = GetTickCount64() + answer_time_limit_ms;
    while (WaitForSingleObject(process.get(), 100) == WAIT_TIMEOUT) {
        if (GetTickCount64() > deadline) {
            TerminateProcess(process.get(), 1);
            FAIL() << "the setup program did not end in time";
        }
        if (HWND box = find_process_dialog(started.dwProcessId)) {
            busy_caption = window_text(box);
            busy_text = message_box_text(box);
            press_button(box, IDOK);
        }
    }
    EXPECT_EQ(busy_caption, L"Install");
    EXPECT_EQ(busy_text, error_text(ERROR_BUSY));
    DWORD exit_code = 1;
    GetExitCodeProcess(process.get(), &exit_code);
    EXPECT_EQ(exit_code, 0u);
    EXPECT_EQ(product_instances.count(), 1u) << "its unit was taken back at its exit";
    EXPECT_TRUE(product_mutex.owned());
}
