// The one owner of system resources: what it releases, when, and what a
// move leaves behind.
#include "winsys/owner.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "winsys/kernel_handle.h"
#endif

#include <utility>
#include <vector>

namespace {

// Handles are small numbers; 0 is "none", as a null handle is, and -1 is
// the other invalid value some creating functions return.
std::vector<int> freed;

// Tells the owner how to treat an int as a handle; freeing only records the number, so a test can
// see which handles were released and in what order.
struct counted_traits {
    using handle_type = int;
    static constexpr int empty = 0;
    // Both 0 and -1 fail this, so an owner holding either converts to false and has nothing to
    // free.
    static bool valid(int handle) noexcept { return handle > 0; }
    static void free(int handle) noexcept { freed.push_back(handle); }
};
using counted = kiv::owner<counted_traits>;

class owner_test : public ::testing::Test {
protected:
    // The record is shared by the tests of this fixture, so each must start with it empty.
    void SetUp() override { freed.clear(); }
};

TEST_F(owner_test, releases_once_at_the_end_of_its_scope) {
    { counted const held(7); }
    { counted const none; }
    { counted const invalid(-1); }
    // Three owners have ended, but only 7 was valid, so it is the single entry.
    EXPECT_EQ(freed, std::vector<int>{7});
}

TEST_F(owner_test, a_move_empties_the_source_and_releases_the_target_at_once) {
    counted first(1);
    counted second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(first.get(), 0);
    EXPECT_EQ(second.get(), 1);

    counted third(3);
    third = std::move(second);
    EXPECT_EQ(freed, std::vector<int>{3}) << "the target's old handle goes at the assignment, not later";
    EXPECT_FALSE(second);
    EXPECT_EQ(third.get(), 1);

    auto& same = third;
    // The reference makes this a self-move: freeing the target before taking from the source would
    // lose handle 1.
    third = std::move(same);
    EXPECT_EQ(third.get(), 1) << "a move onto itself keeps the handle";
    EXPECT_EQ(freed, std::vector<int>{3});

    // Assigning an empty owner frees what the target held, so 1 follows 3 in the record.
    third = counted();
    EXPECT_EQ(freed, (std::vector<int>{3, 1}));
    EXPECT_FALSE(third);
}

TEST_F(owner_test, reset_release_and_out) {
    counted held(5);
    held.reset(6);
    EXPECT_EQ(freed, std::vector<int>{5});
    EXPECT_EQ(held.get(), 6);

    EXPECT_EQ(held.release(), 6);
    EXPECT_FALSE(held);
    // The owner is already empty after release(), so this must not free 6.
    held.reset();
    EXPECT_EQ(freed, std::vector<int>{5}) << "a released handle is the caller's";

    held.reset(8);
    // The pointer leads to the owner's own slot: the 9 stored through it is what get() returns,
    // with no reset() needed.
    int* slot = held.out();
    EXPECT_EQ(freed, (std::vector<int>{5, 8})) << "out() releases what was held before lending the slot";
    EXPECT_EQ(*slot, 0);
    *slot = 9;
    EXPECT_EQ(held.get(), 9);
}

#ifdef _WIN32
TEST(owner_on_windows, a_kernel_handle_is_closed_by_its_owner_and_only_then) {
    HANDLE raw = nullptr;
    {
        kiv::kernel_handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        ASSERT_TRUE(event);
        // A plain copy of the value that owns nothing, kept to query the handle after its owner is
        // gone.
        raw = event.get();
        kiv::kernel_handle moved = std::move(event);
        DWORD flags = 0;
        EXPECT_TRUE(GetHandleInformation(raw, &flags)) << "a move keeps the handle open";
    }
    DWORD flags = 0;
    // Leaving the block destroyed the moved-to owner and closed the event. Opening another handle
    // before this query could reuse the value and make it succeed.
    EXPECT_FALSE(GetHandleInformation(raw, &flags));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    kiv::kernel_handle const failed(INVALID_HANDLE_VALUE);
    EXPECT_FALSE(failed) << "what CreateFile returns on failure is no handle";
}
#endif

}  // namespace
