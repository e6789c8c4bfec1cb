// The back-off of the offline page's automatic retries.

#include <gtest/gtest.h>

#include <chrono>

#include "recovery/retry_delay.h"
#include "row_name.h"

namespace {

using ormel::recovery::retry_delay;
using ormel::test_support::row_name;
using namespace std::chrono_literals;

// attempt counts from zero, so 0 stands for the first retry.
struct delay_case {
    const char* name;
    unsigned attempt;
    std::chrono::seconds expected;
};

class retry_delays : public testing::TestWithParam<delay_case> {};

// The delay is 2 s doubled once per attempt: attempt 4 gives 32 s, and attempt 5 would give 64 s,
// so the cap of 60 s takes over there.
TEST_P(retry_delays, double_from_2_s_up_to_60_s) { EXPECT_EQ(retry_delay(GetParam().attempt), GetParam().expected); }

// The last two rows guard the arithmetic: doubling that often would overflow, so the cap must hold
// without computing the uncapped delay.
INSTANTIATE_TEST_SUITE_P(cases, retry_delays,
                         testing::Values(delay_case{"first", 0, 2s}, delay_case{"second", 1, 4s},
                                         delay_case{"fifth", 4, 32s}, delay_case{"sixth_is_capped", 5, 60s},
                                         delay_case{"far_later_is_capped", 1000, 60s},
                                         delay_case{"largest_attempt_is_capped", ~0u, 60s}),
                         row_name);

}  // namespace
