// The installer session's defaults and its installed-state accessor.
#include "install/install_session.h"

#include "product/application_id.h"
#include "product/shared_objects.h"

#include <gtest/gtest.h>

#include <thread>

TEST(install_session, defaults_without_an_earlier_installation) {
    install_session session;
    EXPECT_TRUE(session.install_folder.empty());
    EXPECT_TRUE(session.shortcut_folder.empty());
    EXPECT_TRUE(session.work_folder.empty());
    EXPECT_TRUE(session.start_menu_shortcut);
    EXPECT_TRUE(session.desktop_shortcut);
    EXPECT_FALSE(session.advanced_mode);
    EXPECT_TRUE(session.uninstall_log.old_records().empty());
    EXPECT_TRUE(session.uninstall_log.new_records().empty());
    EXPECT_TRUE(session.uninstall_log.desktop_shortcut_chosen());
    EXPECT_FALSE(session.uninstall_log.pending());
    EXPECT_FALSE(session.installation_done);
    EXPECT_EQ(session.installed_version, 0u);
    EXPECT_EQ(session.installed_state, not_installed);
    EXPECT_TRUE(session.installed_version_text.empty());
    // A new session has the mutex object but does not hold it: the handle is there, and ownership
    // comes only with a later try_lock.
    EXPECT_NE(session.setup_mutex.handle(), nullptr);
    EXPECT_FALSE(session.setup_mutex.owned());
}

TEST(install_session, the_setup_mutex_is_named_after_the_application_id) {
    install_session session;
    ASSERT_TRUE(session.setup_mutex.try_lock());
    // A second object under the same name reaches the same mutex, which is how the test sees that
    // the session's mutex carries the name made from the application id.
    kiv::named_mutex same_name(setup_mutex_name(application_id()), false, true);
    // Starts as true, so the expectation below fails if the attempt gives no answer.
    bool taken_elsewhere = true;
    // The attempt has to come from another thread, because the thread that owns a mutex may take
    // it again. The join makes the result safe to read and keeps the captured references alive.
    std::thread([&] { taken_elsewhere = same_name.try_lock(); }).join();
    EXPECT_FALSE(taken_elsewhere);
    session.setup_mutex.release();
}

TEST(install_session, get_session_keeps_what_any_caller_wrote) {
    get_session().install_folder = L"D:\\Apps\\Lumenix";
    get_session().advanced_mode = true;
    // Reads through another call of get_session, which shows that the calls hand out one object
    // and not copies.
    install_session const& seen = get_session();
    EXPECT_EQ(seen.install_folder, L"D:\\Apps\\Lumenix");
    EXPECT_TRUE(seen.advanced_mode);
    // A session of its own is another object with its defaults.
    install_session other;
    EXPECT_TRUE(other.install_folder.empty());
    // The shared session outlives this test, so the two fields go back to their defaults for any
    // test that runs later in the same process.
    get_session().install_folder.clear();
    get_session().advanced_mode = false;
}

// The version text is handed out for newer and older installations only. For the same version or
// none the caller's string stays as it was, and a null pointer asks for the state alone.
TEST(install_session, installed_state_and_text_copies_the_text_only_for_other_versions) {
    struct case_row {
        std::int32_t state;
        bool text_copied;
    };
    for (auto row : {case_row{newer_installed, true}, case_row{older_installed, true},
                     case_row{same_installed, false}, case_row{not_installed, false}}) {
        install_session session;
        session.installed_state = row.state;
        // Set for all four states, so an unchanged string in the last two rows comes from the
        // state and not from a missing text.
        session.installed_version_text = L"Lumenix 8.1a";
        std::wstring text = L"unchanged";
        EXPECT_EQ(session.installed_state_and_text(&text), row.state);
        EXPECT_EQ(text, row.text_copied ? L"Lumenix 8.1a" : L"unchanged") << "state " << row.state;
        EXPECT_EQ(session.installed_state_and_text(nullptr), row.state);
    }
}

// The setup lock is one holder's at a time, whichever thread asks: the
// administrators' lock belongs to the holder, not to a thread as a mutex
// does.
TEST(setup_lock, a_second_holder_is_kept_out_even_on_the_same_thread) {
    kiv::setup_lock first(L"core-test.setup-lock");
    kiv::setup_lock second(L"core-test.setup-lock");
    ASSERT_TRUE(first.try_lock());
    // Asking again while holding the lock succeeds and does not count up: the single release below
    // is enough to let the second holder in.
    EXPECT_TRUE(first.try_lock()) << "taken already";
    EXPECT_FALSE(second.try_lock());
    EXPECT_FALSE(second.owned());
    first.release();
    EXPECT_FALSE(first.owned());
    // Ownership has moved by now, so the first object is refused in its turn, as the second was
    // before.
    EXPECT_TRUE(second.try_lock());
    EXPECT_FALSE(first.try_lock());
}
