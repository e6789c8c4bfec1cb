// The listener registry and the filters: which listeners of which web views an event reaches.
#include <gtest/gtest.h>

#include <vector>

#include "bridge/event_filter.h"
#include "bridge/event_id.h"
#include "bridge/event_registry.h"
#include "row_name.h"

namespace {

using namespace ormel::bridge;

// The label stays empty because this kind is matched without one.
event_target any() { return {.kind = target_kind::any, .label = {}}; }
event_target app() { return {.kind = target_kind::app, .label = {}}; }
event_target labelled(target_kind kind, const char* label) { return {.kind = kind, .label = label}; }

// Two web views with one listener of each kind, a few of them labelled for another window.
class registry_fixture {
public:
    // Ids follow the order of registration, and the expected lists below depend on it. For event
    // "e", web view "main" holds 0 any, 1 any_label main, 2 app, 3 window main, 4 webview main, 5
    // webview_window main and 6 window other; "side" holds 7 and 8. Event "f" has only 9. A
    // listener added in the middle shifts the later ids.
    registry_fixture() {
        const event_target main_listeners[] = {
            any(),
            labelled(target_kind::any_label, "main"),
            app(),
            labelled(target_kind::window, "main"),
            labelled(target_kind::webview, "main"),
            labelled(target_kind::webview_window, "main"),
            labelled(target_kind::window, "other"),
        };
        // One counter runs across both web views and both events, so an id in an expected list
        // points to exactly one listener.
        std::uint32_t id = 0;
        for (const auto& t : main_listeners) registry.add("main", "e", {.id = id++, .target = t});
        // The web view that holds a listener and the label it listens for are separate: this one
        // lives in "side" but is aimed at "main", so events for "main" must reach across to it.
        registry.add("side", "e", {.id = id++, .target = labelled(target_kind::webview_window, "main")});
        registry.add("side", "e", {.id = id++, .target = labelled(target_kind::webview, "side")});
        registry.add("main", "f", {.id = id++, .target = any()});
    }
    listener_registry registry;
};

// The filter is a plain function pointer, which the captureless lambdas in the rows convert to,
// and it is called only when the test runs. Expected deliveries are compared in order, both the
// web views and the ids within each.
struct delivery_row {
    const char* name;
    event_filter (*filter)();
    std::vector<delivery> expected;
};

// GoogleTest builds a new fixture object for each test, so each row starts from a freshly filled
// registry.
class delivery_test : public testing::TestWithParam<delivery_row>, protected registry_fixture {};

TEST_P(delivery_test, reaches_the_listeners_the_filter_lets_through) {
    EXPECT_EQ(registry.collect("e", GetParam().filter()), GetParam().expected);
}

using ids = std::vector<std::uint32_t>;

// Listener 0, of kind any, is reached in all rows. Listener 1, of kind any_label, is reached only
// by the first two, since a target with a label does not select it. Targeting a window is exact (0
// and 3), while a window event also takes webview_window listeners (5 and 7). A web view with no
// listener reached is left out of the result instead of appearing with an empty id list, as "side"
// is in the to_app row.
INSTANTIATE_TEST_SUITE_P(
    rows, delivery_test,
    testing::Values(
        delivery_row{"no_filter",
                     [] { return event_filter::none(); },
                     {{"main", ids{0, 1, 2, 3, 4, 5, 6}}, {"side", ids{7, 8}}}},
        delivery_row{"to_any_as_emit",
                     [] { return event_filter::to_target(any()); },
                     {{"main", ids{0, 1, 2, 3, 4, 5, 6}}, {"side", ids{7, 8}}}},
        delivery_row{
            "to_app_reaches_any_listeners_too", [] { return event_filter::to_target(app()); }, {{"main", ids{0, 2}}}},
        delivery_row{"to_any_label_reaches_the_three_labelled_window_kinds_not_app",
                     [] { return event_filter::to_target(labelled(target_kind::any_label, "main")); },
                     {{"main", ids{0, 3, 4, 5}}, {"side", ids{7}}}},
        delivery_row{"to_any_label_of_another_window",
                     [] { return event_filter::to_target(labelled(target_kind::any_label, "other")); },
                     {{"main", ids{0, 6}}}},
        delivery_row{"to_window_is_exact",
                     [] { return event_filter::to_target(labelled(target_kind::window, "main")); },
                     {{"main", ids{0, 3}}}},
        delivery_row{"to_an_unknown_webview_reaches_any_listeners_only",
                     [] { return event_filter::to_target(labelled(target_kind::webview, "nobody")); },
                     {{"main", ids{0}}}},
        delivery_row{
            "window_event", [] { return event_filter::window("main"); }, {{"main", ids{0, 3, 5}}, {"side", ids{7}}}},
        delivery_row{
            "webview_event", [] { return event_filter::webview("main"); }, {{"main", ids{0, 4, 5}}, {"side", ids{7}}}},
        delivery_row{"webview_event_of_another_view",
                     [] { return event_filter::webview("side"); },
                     {{"main", ids{0}}, {"side", ids{8}}}}),
    ormel::test_support::row_name);

class registry_test : public testing::Test, protected registry_fixture {};

// Names are compared exactly, case included: "E" finds none of the listeners of "e", and an empty
// name is not a wildcard.
TEST_F(registry_test, an_event_reaches_only_listeners_of_its_own_name) {
    EXPECT_EQ(registry.collect("f", event_filter::none()), (std::vector<delivery>{{"main", ids{9}}}));
    EXPECT_TRUE(registry.collect("", event_filter::none()).empty());
    EXPECT_TRUE(registry.collect("E", event_filter::none()).empty());
}

TEST_F(registry_test, unlisten_stops_delivery_of_that_id_only) {
    EXPECT_FALSE(registry.remove("main", "f", 3));  // the id is of another event
    EXPECT_FALSE(registry.remove("side", "e", 3));  // and of another web view
    // Removal needs the web view, event name and id to match together, and the result tells
    // whether something was removed, so repeating the call returns false.
    EXPECT_TRUE(registry.remove("main", "e", 3));
    EXPECT_FALSE(registry.remove("main", "e", 3));
    // Before the removal this filter gave 0, 3 and 5 in "main" and 7 in "side"; only 3 has gone.
    EXPECT_EQ(registry.collect("e", event_filter::window("main")),
              (std::vector<delivery>{{"main", ids{0, 5}}, {"side", ids{7}}}));
}

TEST_F(registry_test, a_forgotten_webview_gets_nothing_more) {
    // Forgetting goes by the web view that holds the listeners, across all its events, so both "e"
    // and "f" lose theirs. Listener 7 stays although it is aimed at "main", because "side" holds
    // it.
    registry.forget_webview("main");
    EXPECT_EQ(registry.collect("e", event_filter::none()), (std::vector<delivery>{{"side", ids{7, 8}}}));
    EXPECT_TRUE(registry.collect("f", event_filter::none()).empty());
}

TEST_F(registry_test, a_window_is_held_only_by_listeners_that_name_it) {
    // The close rule: kind Any hears the event but does not name the window.
    EXPECT_TRUE(registry.has_named_listener("e", event_filter::window("main")));
    // Listener 6 names "other", though it is held by "main".
    EXPECT_TRUE(registry.has_named_listener("e", event_filter::window("other")));
    // Listener 8 does carry the label "side", but as a webview, which a window filter does not
    // count.
    EXPECT_FALSE(registry.has_named_listener("e", event_filter::window("side")));
    EXPECT_FALSE(registry.has_named_listener("f", event_filter::window("main")));
    // A WebviewWindow listener in another web view names the window as well.
    registry.remove("main", "e", 3);
    registry.remove("main", "e", 5);
    // With 3 and 5 gone, listener 7 in "side" is the last one that names the window.
    EXPECT_TRUE(registry.has_named_listener("e", event_filter::window("main")));
    registry.forget_webview("side");
    // Listeners 0, 1, 2, 4 and 6 are still registered here, yet none of them counts as naming
    // window "main".
    EXPECT_FALSE(registry.has_named_listener("e", event_filter::window("main")));
}

TEST(event_id_counter_test, counts_from_zero_for_the_process) {
    event_id_counter counter;
    EXPECT_EQ(counter.next(), 0U);
    EXPECT_EQ(counter.next(), 1U);
    // Only inequality is checked: the process-wide counter may have been advanced elsewhere, and
    // the order in which the two arguments are evaluated is unspecified.
    EXPECT_NE(process_event_ids().next(), process_event_ids().next());
}

}  // namespace
