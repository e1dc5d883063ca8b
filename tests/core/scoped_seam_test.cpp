// Overrides of a seam that put back what was there, however their scope ends.
#include "guarded_files/link_guard.h"
#include "winsys/scoped_seam.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// A seam of the test's own that records every value installed in it.
int current = 0;
// Takes the new value of every call in order, so putting a value back shows up as one more entry.
std::vector<int> installed;
// Returns the value it replaces. That is the contract a seam's function has to keep, because the
// returned value is what the override hands back at the end of its scope.
int replace_current(int value) {
    installed.push_back(value);
    return std::exchange(current, value);
}

TEST(scoped_seam, puts_back_what_was_there_in_reverse_order) {
    struct row {
        char const* what;
        std::function<void()> scope;
        std::vector<int> installed;  // what the seam held in turn, the put-back values included
    };
    // In the nested row 1 and 2 go in, the inner block ends and puts 1 back, 3 goes in, and at the
    // end of the scope last puts 1 back before outer puts 0 back: 1, 2, 1, 3, 1, 0.
    row const rows[] = {
        {"one override",
         [] {
             kiv::scoped_seam const seam(replace_current, 1);
             EXPECT_EQ(current, 1);
         },
         {1, 0}},
        {"nested overrides",
         [] {
             kiv::scoped_seam const outer(replace_current, 1);
             {
                 kiv::scoped_seam const inner(replace_current, 2);
                 EXPECT_EQ(current, 2);
             }
             EXPECT_EQ(current, 1);
             kiv::scoped_seam const last(replace_current, 3);
             EXPECT_EQ(current, 3);
         },
         {1, 2, 1, 3, 1, 0}},
        {"a scope left by an exception",
         [] {
             try {
                 kiv::scoped_seam const outer(replace_current, 1);
                 kiv::scoped_seam const inner(replace_current, 2);
                 // Unwinding destroys inner before outer, so the values put back are 1 and then 0,
                 // the same as at a normal end of the scope.
                 throw std::runtime_error("left early");
             } catch (std::runtime_error const&) {
             }
         },
         {1, 2, 1, 0}},
    };
    for (row const& r : rows) {
        // Both globals are reset for each row, so a row that fails does not spoil the expectations
        // of the next.
        current = 0;
        installed.clear();
        r.scope();
        EXPECT_EQ(installed, r.installed) << r.what;
        EXPECT_EQ(current, 0) << r.what;
    }
}

std::optional<bool> unknown(std::wstring const&) { return std::nullopt; }
std::optional<bool> trusted(std::wstring const&) { return true; }
// The three probers give three different answers, so the answer alone tells which level of the
// nesting is in force.
std::optional<bool> untrusted(std::wstring const&) { return false; }

// One of the program's own seams: its answers follow the overrides back.
TEST(scoped_seam, a_program_seam_gets_each_earlier_prober_back) {
    std::wstring const path = L"C:\\ProgramData\\Veltrand Works";
    // What the program's own prober says depends on the machine, so it is noted here and compared
    // with itself at the end instead of with a fixed value.
    std::optional<bool> const own = kiv::owned_by_administrators(path);
    {
        // Puts a known answer under the two inner overrides, so that the step back from untrusted
        // can be checked against nullopt.
        kiv::scoped_seam const bottom(kiv::replace_owner_prober, &unknown);
        {
            kiv::scoped_seam const outer(kiv::replace_owner_prober, &untrusted);
            {
                kiv::scoped_seam const inner(kiv::replace_owner_prober, &trusted);
                EXPECT_EQ(kiv::owned_by_administrators(path), true);
            }
            EXPECT_EQ(kiv::owned_by_administrators(path), false);
        }
        EXPECT_EQ(kiv::owned_by_administrators(path), std::nullopt);
    }
    EXPECT_EQ(kiv::owned_by_administrators(path), own);
}

}  // namespace
