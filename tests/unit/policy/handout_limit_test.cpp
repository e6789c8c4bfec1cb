// How many addresses a page may hand out without the user asking.

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "policy/handout_limit.h"
#include "row_name.h"

namespace {

using ormel::policy::handout_limit;
using ormel::test_support::row_name;
using namespace std::chrono_literals;

// Rows give offsets from this fixed point and the test passes the sum to admit(), so waits of
// several seconds cost no real time.
const handout_limit::clock::time_point t0{};

// One step of a page's life: a request (with or without a gesture) at a time, or a new document.
struct step {
    enum kind_t { request, new_document } kind;
    bool gesture = false;
    handout_limit::clock::duration at{};
};

constexpr step no_gesture(handout_limit::clock::duration at) { return {step::request, false, at}; }
constexpr step gesture(handout_limit::clock::duration at) { return {step::request, true, at}; }
constexpr step document{step::new_document, false, {}};

struct limit_case {
    const char* name;
    std::vector<step> steps;
    std::vector<bool> admitted;          // one per request
    std::vector<std::size_t> held_back;  // one per new document
};

class handout_limits : public testing::TestWithParam<limit_case> {};

TEST_P(handout_limits, admit_and_count) {
    // One limiter runs through the whole row, because later answers depend on what earlier steps
    // admitted and when.
    handout_limit limit;
    std::vector<bool> admitted;
    std::vector<std::size_t> held_back;
    for (const step& s : GetParam().steps) {
        if (s.kind == step::new_document) {
            held_back.push_back(limit.start_document());
        } else {
            admitted.push_back(limit.admit(s.gesture, t0 + s.at));
        }
    }
    EXPECT_EQ(admitted, GetParam().admitted);
    EXPECT_EQ(held_back, GetParam().held_back);
}

// The 2 s wait runs from the last admitted request, not from a refused one. With requests without
// a gesture at 0, 1999 and 2100 ms and a document between each, the first goes, the second is 1 ms
// short, and the third goes because the refusal did not restart the wait. Exactly 2 s is enough. A
// click starts the same wait but does not use up the document's one request: after a click at 0 s,
// 1 s is refused and 3 s admitted.
INSTANTIATE_TEST_SUITE_P(
    cases, handout_limits,
    testing::Values(
        limit_case{"one_without_gesture_per_document",
                   {no_gesture(0s), no_gesture(5s), no_gesture(10s), document},
                   {true, false, false},
                   {2}},
        limit_case{"every_gesture_hands_out", {gesture(0s), gesture(0ms), gesture(1ms)}, {true, true, true}, {}},
        limit_case{"a_new_document_may_hand_out_again_after_2_s",
                   {no_gesture(0s), document, no_gesture(2s)},
                   {true, true},
                   {0}},
        limit_case{"not_within_2_s_of_the_last_even_in_a_new_document",
                   {no_gesture(0s), document, no_gesture(1999ms), document, no_gesture(2100ms)},
                   {true, false, true},
                   {0, 1}},
        limit_case{"not_within_2_s_of_a_click", {gesture(0s), no_gesture(1s), no_gesture(3s)}, {true, false, true}, {}},
        limit_case{"a_click_after_the_one_without_gesture_still_goes",
                   {no_gesture(0s), gesture(100ms), no_gesture(5s), document},
                   {true, true, false},
                   {1}},
        limit_case{"a_quiet_document_holds_nothing_back", {document, document}, {}, {0, 0}}),
    row_name);

}  // namespace
