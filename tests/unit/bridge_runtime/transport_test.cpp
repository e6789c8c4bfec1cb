// Page calls through the application over a fake host: both transports end in one checked call,
// and every call is answered once, on the main loop, the way it came.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app_fixture.h"

namespace {

using namespace ormel;
using test_support::fake_host;

// Sent as the Origin header of the scheme requests; it is the origin of the url the web view is
// created with.
constexpr std::string_view origin = "https://app.test";

/// An application with one window "main", whose page calls first meet `intercept`.
struct bridge_fixture {
    fake_host host;
    std::unique_ptr<shell::app> app;
    // The key the builder made for this application. It is copied out before build() consumes the
    // builder, and tests send it, or an altered copy, with their calls.
    std::string key;

    // The interceptor receives the dispatcher and returns the one to use in its place, so a test
    // can answer calls itself. Without an argument an empty function is passed on and calls take
    // the normal path.
    explicit bridge_fixture(shell::dispatch_interceptor intercept = {}) {
        auto b = shell::builder::create();
        EXPECT_TRUE(b.has_value());
        key = std::string(b->invoke_key());
        b->intercept_dispatch(std::move(intercept));
        auto m = test_support::compiled_manifest();
        auto built = std::move(*b).build(std::move(*m), host);
        EXPECT_TRUE(built.has_value());
        app = std::move(*built);
        host::window_options window;
        window.label = "main";
        host::webview_options webview;
        webview.label = "main";
        webview.url = "https://app.test/";
        auto made = app->create_webview_window(std::move(window), std::move(webview));
        EXPECT_TRUE(made.has_value()) << made.error().description;
    }

    /// Plays one `ipc` request of the engine and returns its answer, once the loop has run.
    std::optional<host::scheme_response> request(host::scheme_request r) {
        // Stays empty if nothing answered, which is how tests tell an unfinished request from a
        // refused one.
        std::optional<host::scheme_response> answer;
        // The callback writes to a local variable, so this helper suits only calls answered by the
        // end of the one loop run below. Tests whose answer comes later call the handler
        // themselves and keep their own optional.
        host.scheme_handlers.at("ipc")(std::move(r),
                                       [&](host::scheme_response response) { answer = std::move(response); });
        host.run_posted();
        return answer;
    }

    // Builds a POST as the page would send it. The command is the url's path and must be
    // percent-encoded: "plugin%3Awindow%7Cset_title" stands for "plugin:window|set_title". The
    // callback ids 11 and 12 differ from the 21 and 22 of channel calls.
    host::scheme_request call(std::string_view command_path, std::string invoke_key) const {
        return host::scheme_request{
            .webview_label = "main",
            .method = "POST",
            .url = "ipc://localhost/" + std::string(command_path),
            .headers = {{"Content-Type", "application/json"},
                        {"Origin", std::string(origin)},
                        {"Shell-Callback", "11"},
                        {"Shell-Error", "12"},
                        {"Shell-Invoke-Key", std::move(invoke_key)}},
            .body = R"({"title":"x"})",
        };
    }

    /// Hands a message to the web view's native channel, as the page global `ipc` does.
    void post_message(std::string text) {
        // The second field is the address of the page that sent the message. The loop is run
        // afterwards because answers reach the page only from there.
        host.find_webview("main")->webview.on_channel_message({std::move(text), "https://app.test/page"});
        host.run_posted();
    }

    // The same call as one JSON message: what the scheme carries in the url and headers is here in
    // fields. A success goes to callback 21 and a refusal to 22, so the number in the resulting
    // script tells which one was used.
    std::string channel_call(std::string_view command, std::string_view invoke_key) const {
        return nlohmann::json{{"cmd", command},
                              {"callback", 21},
                              {"error", 22},
                              {"payload", {{"a", 1}}},
                              {"options", nlohmann::json::object()},
                              {"__SHELL_INVOKE_KEY__", invoke_key}}
            .dump();
    }
};

// Changes only the first character, so the length stays right and the rest matches: "a1" becomes
// "b1" and "x1" becomes "a1". The key must not be empty.
std::string wrong_key_like(std::string_view key) {
    std::string other(key);
    other[0] = other[0] == 'a' ? 'b' : 'a';
    return other;
}

// A refusal is an ordinary response with status 200; the Shell-Response header marks it as an
// error and the body is a JSON string, hence the quotes inside the expected text.
TEST(bridge_transport, a_refused_call_over_the_scheme_is_answered_with_the_refusal) {
    bridge_fixture f;
    auto answer = f.request(f.call("plugin%3Awindow%7Cset_title", f.key));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->status, 200);
    ASSERT_NE(answer->header("Shell-Response"), nullptr);
    EXPECT_EQ(*answer->header("Shell-Response"), "error");
    EXPECT_EQ(answer->body, "\"Command plugin:window|set_title not allowed by ACL\"");
    // The page's https origin differs from the ipc scheme, so under CORS its script could not read
    // the response without this header.
    ASSERT_NE(answer->header("Access-Control-Allow-Origin"), nullptr);
}

// The request is finished without the Shell-Response header, so the page is not told of a result.
// The report goes to stderr instead, as one line that must contain neither the wrong key nor the
// real one.
TEST(bridge_transport, a_wrong_key_finishes_the_request_without_an_answer_and_says_so_once) {
    bridge_fixture f;
    const std::string wrong = wrong_key_like(f.key);
    testing::internal::CaptureStderr();
    auto answer = f.request(f.call("plugin%3Awindow%7Cset_title", wrong));
    // Ends the capture before any assertion can leave the test, so that stderr is restored in
    // every case.
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(answer.has_value()) << "the request must still be finished";
    EXPECT_EQ(answer->header("Shell-Response"), nullptr);
    EXPECT_EQ(std::ranges::count(err, '\n'), 1) << err;
    EXPECT_EQ(err.find(wrong), std::string::npos) << err;
    EXPECT_EQ(err.find(f.key), std::string::npos) << err;
}

// The key is right and only the label is changed, so the status 500 comes from the failed search
// for the web view.
TEST(bridge_transport, requests_of_a_web_view_that_is_gone_are_refused) {
    bridge_fixture f;
    auto r = f.call("nope", f.key);
    r.webview_label = "elsewhere";
    auto answer = f.request(std::move(r));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->status, 500);
    EXPECT_EQ(answer->body, "failed to acquire webview reference");
}

// The channel has no response to fill in, so the answer is a script run in the web view that sent
// the call.
TEST(bridge_transport, a_channel_call_is_answered_by_a_script_in_its_web_view) {
    bridge_fixture f;
    f.post_message(f.channel_call("nope", f.key));
    ASSERT_EQ(f.host.scripts.size(), 1u);
    EXPECT_EQ(f.host.scripts[0].first, "main");
    const std::string& script = f.host.scripts[0].second;
    EXPECT_NE(script.find("runCallback"), std::string::npos) << script;
    EXPECT_NE(script.find("22"), std::string::npos) << "a refusal goes to the error callback: " << script;
    EXPECT_NE(script.find("Command nope not found"), std::string::npos) << script;
}

// Not even the error callback is called: the page sees nothing, and the only trace is one line on
// stderr.
TEST(bridge_transport, a_channel_call_with_a_wrong_key_runs_nothing_in_the_page) {
    bridge_fixture f;
    testing::internal::CaptureStderr();
    f.post_message(f.channel_call("nope", wrong_key_like(f.key)));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(f.host.scripts.empty());
    EXPECT_EQ(std::ranges::count(err, '\n'), 1) << err;
}

// No callback id can be read from a broken message, so there is no callback to send the error to
// and the script writes it to the console instead.
TEST(bridge_transport, an_unreadable_channel_message_is_reported_on_the_page_console) {
    bridge_fixture f;
    f.post_message("{");
    ASSERT_EQ(f.host.scripts.size(), 1u);
    EXPECT_TRUE(f.host.scripts[0].second.starts_with("console.error(\"JSON error: ")) << f.host.scripts[0].second;
}

TEST(bridge_transport, an_answer_from_a_worker_reaches_the_page_through_the_main_loop) {
    // Declared before the fixture, so it outlives the application whose interceptor refers to it.
    std::jthread worker;
    // The given dispatcher is dropped and replaced, so no table is consulted and "later" need not
    // exist as a command.
    bridge_fixture f([&worker](bridge::dispatcher) -> bridge::dispatcher {
        return [&worker](bridge::invoke_request, bridge::invoke_responder respond) {
            // The responder is moved into the thread, which becomes its owner and answers away
            // from the main loop.
            worker = std::jthread([respond = std::move(respond)]() mutable { respond(bridge::json_answer{"7"}); });
        };
    });
    // Calls the handler directly, since post_message would also run the loop and hide the state
    // checked before it.
    f.host.find_webview("main")->webview.on_channel_message({f.channel_call("later", f.key), "https://app.test/"});
    // Once the worker has ended, its answer has certainly been given, so the empty script list
    // below shows that it is waiting for the loop and not merely late.
    worker.join();
    EXPECT_TRUE(f.host.scripts.empty()) << "nothing runs in the page before the loop does";
    f.host.run_posted();
    ASSERT_EQ(f.host.scripts.size(), 1u);
    EXPECT_NE(f.host.scripts[0].second.find("21"), std::string::npos) << f.host.scripts[0].second;
}

// The replacement dispatcher lets the responder be destroyed unused. The request must still be
// completed, with an error, or the page would wait for it without end.
TEST(bridge_transport, a_command_that_drops_its_answer_still_ends_the_call) {
    bridge_fixture f([](bridge::dispatcher) -> bridge::dispatcher {
        return [](bridge::invoke_request, bridge::invoke_responder) {};
    });
    auto answer = f.request(f.call("dropped", f.key));
    ASSERT_TRUE(answer.has_value()) << "the page's request would stay pending";
    ASSERT_NE(answer->header("Shell-Response"), nullptr);
    EXPECT_EQ(*answer->header("Shell-Response"), "error");
}

// The body is one that has to be asked for, and asking sets `read`. The flag staying false shows
// that the key, which comes in a header, is checked first.
TEST(bridge_transport, a_wrong_key_ends_the_call_before_its_body_is_read) {
    bridge_fixture f;
    bool read = false;
    auto r = f.call("plugin%3Aprobe%7Cecho", wrong_key_like(f.key));
    r.body = host::request_body::to_read([&read](host::request_body::receiver) { read = true; });
    testing::internal::CaptureStderr();
    auto answer = f.request(std::move(r));
    // Only ends the capture; the text itself is covered by the earlier test of a wrong key.
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->status, 403);
    EXPECT_FALSE(read);
}

// Keeps the receiver instead of calling it, to play an engine that delivers the body in its own
// time. The first run of the loop must leave the request open, and the second, after the body has
// been handed over, must finish it.
TEST(bridge_transport, a_body_read_later_is_answered_once_it_has_come) {
    bridge_fixture f;
    std::optional<host::request_body::receiver> reading;
    auto r = f.call("plugin%3Awindow%7Cset_title", f.key);
    r.body =
        host::request_body::to_read([&reading](host::request_body::receiver receive) { reading = std::move(receive); });
    std::optional<host::scheme_response> answer;
    f.host.scheme_handlers.at("ipc")(std::move(r),
                                     [&](host::scheme_response response) { answer = std::move(response); });
    f.host.run_posted();
    EXPECT_FALSE(answer.has_value()) << "answered before the body came";
    ASSERT_TRUE(reading.has_value());
    (*reading)(std::string(R"({"title":"x"})"));
    f.host.run_posted();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->body, "\"Command plugin:window|set_title not allowed by ACL\"");

    // The engine may also report that the body cannot be had. The page then gets status 500 and a
    // fixed text, not the engine's own message "the engine lost it".
    auto lost = f.call("plugin%3Awindow%7Cset_title", f.key);
    lost.body = host::request_body::to_read(
        [](host::request_body::receiver receive) { receive(std::unexpected(support::error{"the engine lost it"})); });
    auto failed = f.request(std::move(lost));
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->status, 500);
    EXPECT_EQ(failed->body, "the request body could not be read");
}

/// Runs the loop until `done` holds, while workers post to it.
template <class F>
void run_until(test_support::fake_host& host, F done) {
    // Bounds the wait, so a lost answer fails the test instead of hanging it. The function returns
    // silently at the deadline, and callers have to assert their condition again.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        // Sleeps only when the loop had nothing to run, which leaves time to the workers without
        // slowing down a filled queue.
        if (host.run_posted() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// With a body of over a million characters the answer depends on a worker, so a single run of the
// loop could come too early; both halves therefore poll with run_until.
TEST(bridge_transport, large_calls_are_read_on_a_worker_and_answered_on_the_loop) {
    bridge_fixture f;
    const std::string large = R"({"title":")" + std::string(1 << 20, 'x') + R"("})";
    std::optional<host::scheme_response> answer;
    auto r = f.call("plugin%3Awindow%7Cset_title", f.key);
    r.body = large;
    f.host.scheme_handlers.at("ipc")(std::move(r),
                                     [&](host::scheme_response response) { answer = std::move(response); });
    run_until(f.host, [&] { return answer.has_value(); });
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->body, "\"Command plugin:window|set_title not allowed by ACL\"");

    // The same for the native channel, with the large text as the payload inside the message. The
    // call gets through to the command lookup, so the message was read whole.
    f.host.find_webview("main")->webview.on_channel_message({R"({"cmd":"nope","callback":21,"error":22,"payload":")" +
                                                                 std::string(1 << 20, 'x') +
                                                                 R"(","__SHELL_INVOKE_KEY__":")" + f.key + R"("})",
                                                             "https://app.test/page"});
    run_until(f.host, [&] { return !f.host.scripts.empty(); });
    ASSERT_EQ(f.host.scripts.size(), 1u);
    EXPECT_NE(f.host.scripts[0].second.find("Command nope not found"), std::string::npos);
}

// Checks that nesting does not get ahead of the key: with a wrong key the message is refused as
// any other, and only with the right one is the limit reported.
TEST(bridge_transport, deep_calls_are_refused_by_key_or_answered_with_the_limit) {
    bridge_fixture f;
    // Deep enough for any parser that recurses, small enough to be read where it arrives.
    const std::string deep = std::string(30000, '[') + std::string(30000, ']');
    const auto message = [&](std::string_view key) {
        return R"({"cmd":"nope","callback":21,"error":22,"payload":)" + deep + R"(,"__SHELL_INVOKE_KEY__":")" +
               std::string(key) + R"("})";
    };
    testing::internal::CaptureStderr();
    f.post_message(message(wrong_key_like(f.key)));
    EXPECT_EQ(std::ranges::count(testing::internal::GetCapturedStderr(), '\n'), 1);
    EXPECT_TRUE(f.host.scripts.empty());

    // The error callback's id 22 is still found although the payload is too deep, so the page
    // learns of the refusal through its callback and not on the console.
    f.post_message(message(f.key));
    ASSERT_EQ(f.host.scripts.size(), 1u);
    EXPECT_EQ(f.host.scripts[0].second,
              "window.__SHELL_INTERNALS__.runCallback(22, \"the call's JSON nests more than 1024 levels deep\")");

    // Over the scheme the id is in the headers and the body alone is too deep. The same text comes
    // back unquoted with status 500, unlike an ACL refusal, which has status 200 and a JSON
    // string.
    auto r = f.call("nope", f.key);
    r.body = deep;
    const auto answer = f.request(std::move(r));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->status, 500);
    EXPECT_EQ(answer->body, "the call's JSON nests more than 1024 levels deep");
}

// Looks at what the host was asked to create, without any page call.
TEST(bridge_transport, every_web_view_gets_the_bridge_scripts_and_the_channel) {
    bridge_fixture f;
    const auto* w = f.host.find_webview("main");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(static_cast<bool>(w->webview.on_channel_message));
    ASSERT_FALSE(w->webview.scripts.empty());
    EXPECT_NE(w->webview.scripts[0].source.find("isShell"), std::string::npos);
    // The pointer to the member serves as the predicate, so a single script that also runs in
    // subframes fails this.
    EXPECT_TRUE(std::ranges::all_of(w->webview.scripts, &host::user_script::main_frame_only));
    EXPECT_TRUE(std::ranges::any_of(w->webview.scripts, [&](const host::user_script& s) {
        return s.source.find("__SHELL_INVOKE_KEY__") != std::string::npos;
    }));
}

}  // namespace
