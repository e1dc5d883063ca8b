// The named mutex and the instance counter. Natively they run on the
// process-local stand-ins, under Wine on real kernel objects: the same rules
// hold for both.
#include "product/shared_objects.h"
#include "winsys/kernel_objects.h"
#include "winsys/named_objects.h"

#include <gtest/gtest.h>

#include <thread>

namespace ko = kiv::kernel_object;

namespace {

// Runs `task` on another thread (mutexes belong to threads) and waits for it.
template <class Task>
auto on_other_thread(Task task) {
    decltype(task()) result{};
    std::thread([&] { result = task(); }).join();
    return result;
}

// Whether another thread can take the mutex of `holder` (and give it back).
bool free_for_others(kiv::named_mutex& holder) {
    return on_other_thread([&] {
        bool taken = holder.try_lock();
        holder.release();
        return taken;
    });
}

// The count of a semaphore, read by adding a unit and taking it back.
std::int32_t semaphore_count(kiv::object_handle semaphore) {
    std::int32_t previous = -1;
    if (!ko::release_semaphore(semaphore, 1, &previous)) return -1;
    EXPECT_EQ(ko::wait(semaphore), ko::wait_result::signalled);
    return previous;
}

// Another handle to the counter semaphore of `name`, as a second process
// would open it.
struct semaphore_view {
    explicit semaphore_view(std::wstring const& name) : handle(kiv::create_global_semaphore(0, 0x7FFFFFFF, name)) {}
    ~semaphore_view() { ko::close(handle); }
    semaphore_view(semaphore_view const&) = delete;
    semaphore_view& operator=(semaphore_view const&) = delete;
    kiv::object_handle handle;
};

}  // namespace

TEST(shared_object_names, follow_the_application_id) {
    EXPECT_EQ(setup_mutex_name(L"Lumenix8"), L"Lumenix8.{5ead623c-dfcd-474d-8e3c-e6978cac039e}");
    EXPECT_EQ(instance_semaphore_name(L"Lumenix8"), L"Lumenix8.{a3526b56-ca7c-4e16-8a26-da7758a378fd}");
}

TEST(named_mutex, is_created_unowned_and_taken_by_one_holder_at_a_time) {
    kiv::named_mutex first(L"core-test.one-holder", false, true);
    ASSERT_NE(first.handle(), nullptr);
    EXPECT_FALSE(first.owned());
    EXPECT_TRUE(first.try_lock());
    EXPECT_TRUE(first.owned());

    kiv::named_mutex second(L"core-test.one-holder", false, true);
    EXPECT_FALSE(on_other_thread([&] { return second.try_lock(); }));
    EXPECT_FALSE(second.owned());

    first.release();
    EXPECT_FALSE(first.owned());
    EXPECT_TRUE(free_for_others(second));
}

TEST(named_mutex, a_second_try_lock_of_the_owner_does_not_outlive_its_release) {
    kiv::named_mutex holder(L"core-test.twice", false, true);
    EXPECT_TRUE(holder.try_lock());
    EXPECT_TRUE(holder.try_lock());
    holder.release();
    kiv::named_mutex other(L"core-test.twice", false, true);
    EXPECT_TRUE(free_for_others(other));
}

TEST(named_mutex, the_destructor_releases_an_owned_mutex) {
    {
        kiv::named_mutex holder(L"core-test.destroyed", false, false);
        ASSERT_TRUE(holder.try_lock());
        kiv::named_mutex keeps_it_alive(L"core-test.destroyed", false, false);
        EXPECT_FALSE(on_other_thread([&] { return keeps_it_alive.try_lock(); }));
    }
    kiv::named_mutex after(L"core-test.destroyed", false, false);
    EXPECT_TRUE(free_for_others(after));
}

TEST(named_mutex, an_initial_owner_gets_a_new_mutex_and_an_existing_free_one) {
    kiv::named_mutex creator(L"core-test.initial", true, true);
    EXPECT_TRUE(creator.owned());
    creator.release();
    bool owned_by_second = on_other_thread([] {
        kiv::named_mutex second(L"core-test.initial", true, true);
        return second.owned();
    });
    EXPECT_TRUE(owned_by_second);
}

TEST(named_mutex, without_an_object_it_is_never_owned) {
    // The name belongs to a semaphore, so no mutex can be created under it.
    kiv::object_handle semaphore = kiv::create_global_semaphore(0, 1, L"core-test.taken-name");
    ASSERT_NE(semaphore, nullptr);
    {
        kiv::named_mutex holder(L"core-test.taken-name", true, true);
        EXPECT_EQ(holder.handle(), nullptr);
        EXPECT_FALSE(holder.owned());
        EXPECT_FALSE(holder.try_lock());
        holder.release();
    }
    ko::close(semaphore);
}

TEST(instance_counter, counts_the_units_of_all_holders_and_leaves_the_count_as_it_was) {
    std::wstring const name = L"core-test.instances";
    kiv::instance_counter own(name);
    EXPECT_EQ(own.held(), 1);
    semaphore_view view(name);
    EXPECT_EQ(own.count(), 1u);
    EXPECT_EQ(own.count(), 1u);
    EXPECT_EQ(semaphore_count(view.handle), 1);
    {
        kiv::instance_counter other(name);
        EXPECT_EQ(own.count(), 2u);
        EXPECT_EQ(other.count(), 2u);
        EXPECT_EQ(semaphore_count(view.handle), 2);
    }
    EXPECT_EQ(own.count(), 1u);
    EXPECT_EQ(semaphore_count(view.handle), 1);
}

TEST(instance_counter, without_a_semaphore_holds_nothing_and_counts_zero) {
    kiv::object_handle mutex = kiv::create_global_mutex(false, L"core-test.not-a-semaphore");
    ASSERT_NE(mutex, nullptr);
    {
        kiv::instance_counter counter(L"core-test.not-a-semaphore");
        EXPECT_EQ(counter.handle(), nullptr);
        EXPECT_EQ(counter.held(), 0);
        EXPECT_EQ(counter.count(), 0u);
    }
    ko::close(mutex);
}

TEST(take_back_units, gives_back_all_held_units_or_none) {
    struct case_row {
        std::int32_t count_before, held_before, count_after, held_after;
    };
    case_row const rows[] = {
        {1, 1, 0, 0},
        {3, 2, 1, 0},
        {2, 3, 2, 3},  // one unit was taken by someone else: the two taken go back
        {0, 1, 0, 1},
        {0, 0, 0, 0},
        {1, -2, 3, 0},  // missing units are added
    };
    for (auto row : rows) {
        kiv::object_handle semaphore = ko::create_semaphore(row.count_before, 100, L"");
        ASSERT_NE(semaphore, nullptr);
        std::int32_t held = row.held_before;
        kiv::take_back_units(semaphore, held);
        EXPECT_EQ(semaphore_count(semaphore), row.count_after) << row.count_before << ' ' << row.held_before;
        EXPECT_EQ(held, row.held_after) << row.count_before << ' ' << row.held_before;
        ko::close(semaphore);
    }
}

TEST(count_instances, this_process_alone_counts_one) {
    EXPECT_EQ(count_instances(), 1u);
    EXPECT_EQ(product_instance_counter().held(), 1);
    EXPECT_EQ(count_instances(), 1u);
}
