// The event family and the shell's own events over a fake host: what a page's calls make the
// shell evaluate in which web view, and the rule that decides whether a window may close.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app_fixture.h"
#include "bridge/builtin_events.h"
#include "json_body.h"
#include "row_name.h"

namespace {

using namespace ormel;
using test_support::row_name;

// Builds the request a page's call would give. `caller` serves as the label of both web view and
// window, which holds only because the fixture gives the two the same label. The command gets its
// "plugin:event|" prefix here, so callers pass the bare name such as "listen".
bridge::invoke_request page_call(std::string_view command, nlohmann::json args, const std::string& caller) {
    return bridge::invoke_request{.command = "plugin:event|" + std::string(command),
                                  .caller = *url::url::parse("https://a.test/"),
                                  .body = test_support::json_body(args),
                                  .headers = {},
                                  .invoke_key = {},
                                  .webview_label = caller,
                                  .window_label = caller};
}

// Two windows, "main" and "side", each with a web view of the same label.
class event_family_test : public testing::Test {
protected:
    // The event family is one of the application's built-in extensions.
    event_family_test() {
        // The order matters to the tests: where both views get a script, they expect the one for
        // "main" first.
        for (const char* label : {"main", "side"}) {
            host::window_options window;
            window.label = label;
            host::webview_options webview;
            webview.label = label;
            webview.url = "https://a.test/";
            // A constructor cannot use the ASSERT macros, which return from the function they
            // stand in, so a window that was not made is only recorded as a failure.
            EXPECT_TRUE(fixture.app->create_webview_window(std::move(window), std::move(webview)).has_value());
        }
        // Forgets what creating the windows evaluated, so that a test counts only the scripts of
        // its own calls.
        fixture.host.scripts.clear();
    }

    // Calls `command` of the event family from the web view `caller`, as authorization lets
    // through a call that a capability grants, and runs the main loop's posted work until the
    // answer comes.
    bridge::invoke_response call(const std::string& caller, std::string_view command, nlohmann::json args) {
        // The handler is given the bare command name, while the request inside carries the full
        // one with its prefix.
        shell::command_call c{.application = *fixture.app,
                              .command = command,
                              .request = page_call(command, std::move(args), caller),
                              .access = {}};
        // The flag is atomic so that the answer may be given on another thread than the one
        // waiting below. The responder stores the answer first and sets the flag after it, so
        // whoever sees the flag set can read the answer.
        std::atomic<bool> answered{false};
        std::optional<bridge::invoke_response> answer;
        bridge::invoke_responder respond = [&](bridge::invoke_response r) {
            answer = std::move(r);
            answered = true;
        };
        // handle() returns true when the family takes the command. The loop below ends only once
        // the responder has run, so this helper is for commands the family answers; the test with
        // "nope" calls handle() itself.
        EXPECT_TRUE(fixture.app->find_extension("event")->handle(c, respond));
        // Nothing else runs the fake host's main loop. Work that the call posts there, and an
        // answer that waits for it, would stay undone if this only waited.
        while (!answered) {
            fixture.host.run_posted();
            std::this_thread::yield();
        }
        // One more round for work posted around the time of the answer, so that its scripts are
        // recorded when the caller looks.
        fixture.host.run_posted();
        return *answer;
    }

    // Registers a listener from the page of `caller` and returns the id the shell answers with,
    // read from the JSON text of the answer. The handler is 5 in each call, and the registration
    // test looks for that number in the script. An answer that is not JSON fails the test and
    // gives 0. The registration itself evaluates a script, which is why tests call take_scripts()
    // before the step they want to count.
    std::uint32_t listen(const std::string& caller, std::string_view event, nlohmann::json target) {
        const auto answer = call(caller, "listen", {{"event", event}, {"target", target}, {"handler", 5}});
        const auto* id = std::get_if<bridge::json_answer>(&answer);
        EXPECT_NE(id, nullptr);
        return id == nullptr ? 0 : static_cast<std::uint32_t>(std::stoul(id->text));
    }

    // The delivery scripts evaluated so far, as (web view, script), and then none.
    std::vector<std::pair<std::string, std::string>> take_scripts() { return std::exchange(fixture.host.scripts, {}); }

    // The label must be one of an existing web view, since the pointer is dereferenced unchecked.
    // Through the result a test plays the part of the host: `events` holds the window's callbacks
    // and `webview` the view's.
    test_support::fake_host::window& window(std::string_view label) { return *fixture.host.find_webview(label); }

    test_support::app_fixture fixture;
};

const nlohmann::json any_target = {{"kind", "Any"}};
const nlohmann::json window_main = {{"kind", "Window"}, {"label", "main"}};

// Looks for the exact run of event, payload and ids in a delivery script, for example event:
// 'ping', payload: null }, [3]. `ids` with its closing bracket pins the whole list, so one
// listener too many fails; "[" alone accepts any list.
bool delivers(const std::string& script, std::string_view event, std::string_view payload, std::string_view ids) {
    return script.find("event: '" + std::string(event) + "', payload: " + std::string(payload) + " }, " +
                       std::string(ids)) != std::string::npos;
}

TEST_F(event_family_test, listen_records_the_listener_in_the_page_then_in_the_shell) {
    const std::uint32_t id = listen("main", "ping", window_main);
    const auto scripts = take_scripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0].first, "main");
    EXPECT_NE(scripts[0].second.find("'ping'"), std::string::npos);
    // The page's own record holds the target as JSON text and the handler's number, here the 5
    // from listen().
    EXPECT_NE(scripts[0].second.find(R"({ target: {"kind":"Window","label":"main"}, handlerId: 5 })"),
              std::string::npos)
        << scripts[0].second;
    // The id in the page's record must be the one the shell returned, because deliveries name
    // listeners by it.
    EXPECT_NE(scripts[0].second.find(std::to_string(id)), std::string::npos);
    // Ids are the process's: the next listener, in another view, gets the next one.
    EXPECT_EQ(listen("side", "ping", any_target), id + 1);
}

// Listener a is in "main" for the window main, b in "main" for Any, and c in "side" for the App.
// The two calls differ only in whether a target picks among them.
TEST_F(event_family_test, emit_and_emit_to_evaluate_one_delivery_script_per_web_view_with_listeners) {
    const std::uint32_t a = listen("main", "ping", window_main);
    const std::uint32_t b = listen("main", "ping", any_target);
    const std::uint32_t c = listen("side", "ping", {{"kind", "App"}});
    take_scripts();

    // A plain emit has no target and reaches all three, whatever target each was registered with;
    // a view's own emit comes back to it too.
    EXPECT_EQ(call("side", "emit", {{"event", "ping"}, {"payload", {{"n", 1}}}}),
              bridge::invoke_response(bridge::json_answer{"null"}));
    auto scripts = take_scripts();
    // Three listeners but two scripts: a and b share a view, so their ids travel in one list, in
    // the order they were registered.
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_EQ(scripts[0].first, "main");
    EXPECT_TRUE(
        delivers(scripts[0].second, "ping", R"({"n":1})", "[" + std::to_string(a) + "," + std::to_string(b) + "]"))
        << scripts[0].second;
    EXPECT_EQ(scripts[1].first, "side");
    EXPECT_TRUE(delivers(scripts[1].second, "ping", R"({"n":1})", "[" + std::to_string(c) + "]"));

    // To the App: its listener and the one of kind Any; no payload is null.
    call("main", "emit_to", {{"event", "ping"}, {"target", {{"kind", "App"}}}});
    // Listener a names a window and is left out this time, so the list for "main" holds only b.
    scripts = take_scripts();
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_TRUE(delivers(scripts[0].second, "ping", "null", "[" + std::to_string(b) + "]"));
    EXPECT_TRUE(delivers(scripts[1].second, "ping", "null", "[" + std::to_string(c) + "]"));
}

TEST_F(event_family_test, after_unlisten_an_emit_no_longer_reaches_that_listener) {
    const std::uint32_t id = listen("main", "ping", any_target);
    // Another view cannot remove it: records are per web view.
    call("side", "unlisten", {{"event", "ping"}, {"eventId", id}});
    call("main", "emit", {{"event", "ping"}});
    EXPECT_EQ(take_scripts().size(), 2u);  // the registration and one delivery
    // The same arguments as before, now from the view that registered the listener, and this time
    // they take effect.
    EXPECT_EQ(call("main", "unlisten", {{"event", "ping"}, {"eventId", id}}),
              bridge::invoke_response(bridge::json_answer{"null"}));
    call("main", "emit", {{"event", "ping"}});
    // Neither the unlisten nor the emit after it evaluated a script: a view without listeners for
    // the event gets none.
    EXPECT_TRUE(take_scripts().empty());
}

TEST_F(event_family_test, refused_arguments_evaluate_nothing) {
    // The name "a b" has a space, which is outside the permitted characters.
    EXPECT_EQ(call("main", "listen", {{"event", "a b"}, {"target", any_target}, {"handler", 1}}),
              bridge::failure("invalid args `event` for command `listen`: Event name must include only alphanumeric "
                              "characters, `-`, `/`, `:` and `_`."));
    // A target of kind Window needs a label to say which window, so the kind alone is refused.
    EXPECT_EQ(call("main", "emit_to", {{"event", "ok"}, {"target", {{"kind", "Window"}}}}),
              bridge::failure("invalid args `target` for command `emit_to`: missing field `label`"));
    // The refusal comes before the page is touched, so a refused listen leaves no record in the
    // page either.
    EXPECT_TRUE(take_scripts().empty());
}

TEST_F(event_family_test, other_commands_are_left_to_others) {
    shell::command_call c{.application = *fixture.app,
                          .command = "nope",
                          .request = page_call("nope", nlohmann::json::object(), "main"),
                          .access = {}};
    bool answered = false;
    bridge::invoke_responder respond = [&](bridge::invoke_response) { answered = true; };
    // handle() returns false for a command it does not know. It must then leave the responder
    // unused and not moved away, since whoever takes the command next still has to answer with it;
    // the two checks below cover both.
    EXPECT_FALSE(fixture.app->find_extension("event")->handle(c, respond));
    EXPECT_TRUE(respond);
    EXPECT_FALSE(answered);
}

// ---- The shell's own events -------------------------------------------------------------------

struct close_row {
    const char* name;
    nlohmann::json target;  ///< of the listener in web view "side"; null: no listener
    // What on_close_requested must return: true lets the window close, false keeps it open for the
    // listener to decide.
    bool closes;
};

// Takes WithParamInterface and not TestWithParam, because the fixture is already a testing::Test
// and a second such base would make the class ambiguous.
class close_rule_test : public event_family_test, public testing::WithParamInterface<close_row> {};

TEST_P(close_rule_test, only_a_listener_that_names_the_window_holds_it_open) {
    // The listener sits in the other web view, so the rule is shown to go by the target it names
    // and not by where it lives.
    if (!GetParam().target.is_null()) listen("side", "shell://close-requested", GetParam().target);
    take_scripts();
    EXPECT_EQ(window("main").events.on_close_requested(), GetParam().closes);
    // Whoever hears the event gets it either way.
    const auto scripts = take_scripts();
    // Hearing and holding are separate. The Any listener is sent the event, yet the window closes;
    // the listener for the window "side" is not sent it at all. The first row has no listener and
    // so no script.
    const bool heard =
        !GetParam().target.is_null() && GetParam().target != nlohmann::json{{"kind", "Window"}, {"label", "side"}};
    EXPECT_EQ(scripts.size(), heard ? 1u : 0u);
}

// nullptr becomes a null JSON value, which the test reads as "register nothing".
INSTANTIATE_TEST_SUITE_P(
    rows, close_rule_test,
    testing::Values(close_row{"no_listener", nullptr, true},
                    close_row{"window_of_that_label", {{"kind", "Window"}, {"label", "main"}}, false},
                    close_row{"webview_window_of_that_label", {{"kind", "WebviewWindow"}, {"label", "main"}}, false},
                    close_row{"any_hears_but_does_not_hold", {{"kind", "Any"}}, true},
                    close_row{"window_of_another_label", {{"kind", "Window"}, {"label", "side"}}, true}),
    row_name);

TEST_F(event_family_test, window_events_reach_listeners_of_that_window_and_of_any) {
    // A WebviewWindow target counts as the window of that label, so this listener hears the window
    // "main" although it lives in "side".
    const std::uint32_t mine = listen("side", "shell://resize", {{"kind", "WebviewWindow"}, {"label", "main"}});
    listen("side", "shell://resize", {{"kind", "Webview"}, {"label", "main"}});  // a web view's, not a window's
    const std::uint32_t any = listen("main", "shell://resize", any_target);
    take_scripts();
    // The payload is compared as text, and its members come in alphabetical order: height before
    // width, whatever the order here.
    window("main").events.on_resized({.width = 2560, .height = 1680});
    const auto scripts = take_scripts();
    // Two scripts for the three listeners. The one in "main" comes first although "side"
    // registered earlier, and the list for "side" holds only `mine`, not the id of the Webview
    // listener.
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_TRUE(delivers(scripts[0].second, "shell://resize", R"({"height":1680,"width":2560})",
                         "[" + std::to_string(any) + "]"));
    EXPECT_TRUE(delivers(scripts[1].second, "shell://resize", R"({"height":1680,"width":2560})",
                         "[" + std::to_string(mine) + "]"));

    listen("main", "shell://theme-changed", any_target);
    take_scripts();
    window("side").events.on_appearance_changed(host::appearance::dark);
    // Only the event and its payload matter here, so "[" accepts whatever ids follow.
    EXPECT_TRUE(delivers(take_scripts().at(0).second, "shell://theme-changed", "\"dark\"", "["));
}

// `report` calls one callback of the window as the host would, and `payload` is the exact JSON
// text the page must get. A plain function pointer is enough because the lambdas capture nothing.
struct window_event_row {
    const char* name;
    void (*report)(host::window_events&);
    std::string_view event;
    std::string_view payload;
};

class window_event_test : public event_family_test, public testing::WithParamInterface<window_event_row> {};

TEST_P(window_event_test, each_report_of_the_window_is_its_own_event) {
    const std::uint32_t id = listen("side", GetParam().event, {{"kind", "Window"}, {"label", "main"}});
    // This listener shares a web view and an event with the first and differs only in the window
    // it names. The check for exactly "[id]" below fails if it is delivered too.
    listen("side", GetParam().event, {{"kind", "Window"}, {"label", "side"}});  // another window's
    take_scripts();
    GetParam().report(window("main").events);
    const auto scripts = take_scripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_TRUE(delivers(scripts[0].second, GetParam().event, GetParam().payload, "[" + std::to_string(id) + "]"))
        << scripts[0].second;
}

// Positions may be negative, as in the move row. The scale is written as 2.0 and the sizes without
// a point, and events that carry nothing have the payload null. The close row drops the returned
// verdict, which close_rule_test covers.
INSTANTIATE_TEST_SUITE_P(
    rows, window_event_test,
    testing::Values(
        window_event_row{"resize", [](host::window_events& e) { e.on_resized({.width = 10, .height = 20}); },
                         bridge::builtin_events::resize, R"({"height":20,"width":10})"},
        window_event_row{"move", [](host::window_events& e) { e.on_moved({.x = -5, .y = 7}); },
                         bridge::builtin_events::move, R"({"x":-5,"y":7})"},
        window_event_row{"focus", [](host::window_events& e) { e.on_focused(); }, bridge::builtin_events::focus,
                         "null"},
        window_event_row{"blur", [](host::window_events& e) { e.on_blurred(); }, bridge::builtin_events::blur, "null"},
        window_event_row{
            "scale_change", [](host::window_events& e) { e.on_scale_changed(2.0, {.width = 20, .height = 40}); },
            bridge::builtin_events::scale_change, R"({"scaleFactor":2.0,"size":{"height":40,"width":20}})"},
        window_event_row{"theme_light",
                         [](host::window_events& e) { e.on_appearance_changed(host::appearance::light); },
                         bridge::builtin_events::theme_changed, "\"light\""},
        window_event_row{"close_requested", [](host::window_events& e) { static_cast<void>(e.on_close_requested()); },
                         bridge::builtin_events::close_requested, "null"}),
    row_name);

TEST_F(event_family_test, a_drag_over_a_web_view_reaches_that_web_view_s_listeners) {
    const std::uint32_t view = listen("side", "shell://drag-drop", {{"kind", "Webview"}, {"label", "main"}});
    // Both kinds of target match: Webview names the view itself and WebviewWindow the pair, so the
    // one script lists the two ids in the order they were registered.
    const std::uint32_t both = listen("side", "shell://drag-drop", {{"kind", "WebviewWindow"}, {"label", "main"}});
    listen("side", "shell://drag-drop", {{"kind", "Window"}, {"label", "main"}});  // the window's, not the view's
    take_scripts();
    // Paths and position are passed on from the host. The position is written as floating-point
    // numbers, so 1 and 2 arrive as 1.0 and 2.0.
    window("main").webview.on_drag({.phase = host::drag_phase::drop, .paths = {"/tmp/a"}, .x = 1, .y = 2});
    const auto scripts = take_scripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_TRUE(delivers(scripts[0].second, "shell://drag-drop", R"({"paths":["/tmp/a"],"position":{"x":1.0,"y":2.0}})",
                         "[" + std::to_string(view) + "," + std::to_string(both) + "]"))
        << scripts[0].second;
}

TEST_F(event_family_test, a_destroyed_or_reloaded_web_view_loses_its_listeners) {
    listen("main", "shell://destroyed", any_target);
    const std::uint32_t side = listen("side", "shell://destroyed", any_target);
    listen("side", "ping", any_target);
    take_scripts();

    // A new document in the view means that the page which registered the handlers is gone. Its
    // listeners must go with it, or deliveries would name handlers the new page does not have.
    window("side").webview.on_document_started();
    call("main", "emit", {{"event", "ping"}});
    // The ping listener was in "side" alone, so with it gone the emit evaluates nothing.
    EXPECT_TRUE(take_scripts().empty());

    // The page registers again and gets a new id, since ids are not reused within these tests; the
    // last check relies on the old one being different.
    listen("side", "shell://destroyed", any_target);
    take_scripts();
    ASSERT_TRUE(fixture.host.destroy("main").has_value());
    const auto scripts = take_scripts();
    ASSERT_EQ(scripts.size(), 1u);  // the destroyed view hears nothing; the other does
    EXPECT_EQ(scripts[0].first, "side");
    // The old listener was for this very event, so its id would appear in the script had the
    // reload not removed it.
    EXPECT_EQ(scripts[0].second.find("[" + std::to_string(side) + "]"), std::string::npos);
}

TEST_F(event_family_test, a_new_window_is_announced_to_every_listener) {
    // Neither target names the new window, and the second names one that does not exist. Both
    // listeners must hear the news all the same, so these two events do not go by targets.
    listen("main", "shell://window-created", {{"kind", "App"}});
    listen("main", "shell://webview-created", {{"kind", "Window"}, {"label", "nobody"}});
    take_scripts();
    host::window_options w;
    w.label = "third";
    host::webview_options v;
    // The labels differ so that the payloads show which is which: window-created carries the
    // window's label and webview-created the view's.
    v.label = "third-view";
    ASSERT_TRUE(fixture.app->create_webview_window(std::move(w), std::move(v)).has_value());
    const auto scripts = take_scripts();
    // One script for each event, both to "main", with the window announced before its web view.
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_NE(scripts[0].second.find(R"(event: 'shell://window-created', payload: {"label":"third"})"),
              std::string::npos);
    EXPECT_NE(scripts[1].second.find(R"(event: 'shell://webview-created', payload: {"label":"third-view"})"),
              std::string::npos);
}

}  // namespace
