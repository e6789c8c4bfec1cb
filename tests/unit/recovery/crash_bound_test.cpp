// When a lost web process is reloaded and when the window stops and shows its own page.

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "recovery/crash_bound.h"
#include "row_name.h"

namespace {

using ormel::recovery::crash_bound;
using ormel::test_support::row_name;
using namespace std::chrono_literals;
using action = crash_bound::action;

// Times are offsets from a fixed point passed in by the caller, so no test has to sleep.
const crash_bound::clock::time_point t0{};

struct ends_case {
    const char* name;
    std::vector<crash_bound::clock::duration> ends;  // after t0, in order
    std::vector<action> expected;
};

class crash_bound_ends : public testing::TestWithParam<ends_case> {};

TEST_P(crash_bound_ends, answers_each_end) {
    crash_bound bound;
    std::vector<action> got;
    // One object takes the whole row, because each answer depends on the ends recorded before it.
    for (const auto at : GetParam().ends) got.push_back(bound.on_process_ended(t0 + at));
    EXPECT_EQ(got, GetParam().expected);
}

constexpr action reload = action::reload;
constexpr action stop = action::show_stopped_page;

// The span includes its edge: 0, 10 and 30 stop, while 0, 20 and 31 reload. In the row ending at
// 45, the end at 0 has dropped out, but 20, 31 and 45 lie within 25 s, so it stops. Stopping is
// not permanent either: at 100 the ends at 0 to 3 are too old to count.
INSTANTIATE_TEST_SUITE_P(
    cases, crash_bound_ends,
    testing::Values(
        ends_case{"two_ends_reload", {0s, 1s}, {reload, reload}},
        ends_case{"the_third_within_30_s_stops", {0s, 1s, 2s}, {reload, reload, stop}},
        ends_case{"the_third_exactly_30_s_after_the_first_stops", {0s, 10s, 30s}, {reload, reload, stop}},
        ends_case{"three_spread_over_more_than_30_s_reload", {0s, 20s, 31s}, {reload, reload, reload}},
        ends_case{"old_ends_fall_out_of_the_span", {0s, 20s, 31s, 45s}, {reload, reload, reload, stop}},
        ends_case{"ends_after_stopping_keep_the_page", {0s, 1s, 2s, 3s, 100s}, {reload, reload, stop, stop, reload}}),
    row_name);

TEST(crash_bound, the_user_acting_starts_the_count_afresh) {
    crash_bound bound;
    EXPECT_EQ(bound.on_process_ended(t0), reload);
    EXPECT_EQ(bound.on_process_ended(t0 + 1s), reload);
    EXPECT_EQ(bound.on_process_ended(t0 + 2s), stop);
    // Without this call the end at 3 s would be the fourth within 30 s and would stop; after it,
    // three new ends are needed.
    bound.on_user_acted();
    EXPECT_EQ(bound.on_process_ended(t0 + 3s), reload);
    EXPECT_EQ(bound.on_process_ended(t0 + 4s), reload);
    EXPECT_EQ(bound.on_process_ended(t0 + 5s), stop);
}

}  // namespace
