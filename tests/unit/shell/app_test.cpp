#include "shell/app.h"

#include <gtest/gtest.h>

#include <string>

#include "app_fixture.h"
#include "bridge/drag_event.h"
#include "fake_host.h"
#include "opener/extension.h"
#include "row_name.h"
#include "shell/builder.h"

namespace {

using namespace ormel;
using test_support::compiled_manifest;
using test_support::row_name;

class named_extension : public shell::extension {
public:
    explicit named_extension(std::string name) : m_name(std::move(name)) {}
    std::string_view name() const override { return m_name; }

private:
    std::string m_name;
};

using fixture = test_support::app_fixture;

host::window_options window_named(std::string label) {
    host::window_options w;
    w.label = std::move(label);
    w.title = "t";
    return w;
}
host::webview_options webview_named(std::string label) {
    host::webview_options v;
    v.label = std::move(label);
    v.url = "https://a.test/";
    return v;
}

TEST(builder, gives_the_application_its_invoke_key) {
    auto b = shell::builder::create();
    ASSERT_TRUE(b.has_value());
    // Copied into a string now, because build is called on the moved builder and the key is
    // compared afterwards.
    const std::string key(b->invoke_key());
    auto m = compiled_manifest();
    ASSERT_TRUE(m.has_value());
    test_support::fake_host host;
    // The manifest is moved in, but the host is passed as an lvalue and declared before the app,
    // so it outlives it.
    auto app = std::move(*b).build(std::move(*m), host);
    ASSERT_TRUE(app.has_value());
    EXPECT_EQ((*app)->invoke_key(), key);
    EXPECT_EQ(key.size(), 20u);
}

TEST(builder, an_entropy_failure_is_returned_unchanged) {
    auto b = shell::builder::create([](std::span<std::uint8_t>) -> std::expected<void, ormel::support::error> {
        return std::unexpected(ormel::support::error{"getentropy: Operation not permitted"});
    });
    ASSERT_FALSE(b.has_value());
    EXPECT_EQ(b.error().description, "getentropy: Operation not permitted");
}

// Adding a duplicate reports nothing at that point; the clash surfaces when build is called.
TEST(builder, refuses_two_extensions_of_one_name) {
    auto b = shell::builder::create();
    ASSERT_TRUE(b.has_value());
    b->add_extension(std::make_unique<named_extension>("opener"));
    b->add_extension(std::make_unique<named_extension>("opener"));
    auto m = compiled_manifest();
    ASSERT_TRUE(m.has_value());
    test_support::fake_host host;
    auto app = std::move(*b).build(std::move(*m), host);
    ASSERT_FALSE(app.has_value());
    EXPECT_EQ(app.error().description, "an extension named `opener` is already registered");
}

TEST(app, runs_the_setup_hook_once_when_the_loop_is_ready) {
    int calls = 0;
    fixture f([&](shell::app& a) -> std::expected<void, ormel::support::error> {
        ++calls;
        EXPECT_EQ(f.host.runs, 1) << "the hook runs inside the loop";
        if (auto made = a.create_webview_window(window_named("main"), webview_named("main")); !made) {
            return std::unexpected(made.error());
        }
        return {};
    });
    auto status = f.app->run();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(f.host.windows.size(), 1u);
    EXPECT_EQ(f.host.quits, 0);
}

TEST(app, a_failing_setup_hook_ends_the_loop_with_the_setup_message) {
    fixture f([](shell::app&) -> std::expected<void, ormel::support::error> {
        return std::unexpected(ormel::support::error{"a window with label `main` already exists"});
    });
    auto status = f.app->run();
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error().description,
              "Failed to setup app: error encountered during setup hook: "
              "a window with label `main` already exists");
    EXPECT_EQ(f.host.quits, 1);
}

TEST(app, a_throwing_setup_hook_is_a_setup_failure) {
    fixture f([](shell::app&) -> std::expected<void, ormel::support::error> { throw std::runtime_error("boom"); });
    auto status = f.app->run();
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error().description, "Failed to setup app: error encountered during setup hook: boom");
}

// Window and web view labels are separate sets: the setup uses main for both without a clash, and
// each row reuses just one of them.
struct taken_label_case {
    const char* name;
    const char* window;
    const char* webview;
    const char* message;
};

class app_taken_label : public ::testing::TestWithParam<taken_label_case> {};

TEST_P(app_taken_label, is_refused_and_nothing_is_created) {
    fixture f;
    ASSERT_TRUE(f.app->create_webview_window(window_named("main"), webview_named("main")).has_value());
    const auto& c = GetParam();
    auto again = f.app->create_webview_window(window_named(c.window), webview_named(c.webview));
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().description, c.message);
    // The refusal comes before the host is asked, so it still has the single window from the
    // setup.
    EXPECT_EQ(f.host.windows.size(), 1u);
    // Matters for the webview row: its window label was free, and it must not stay registered when
    // the web view label is refused.
    EXPECT_FALSE(f.app->has_window("other"));
}

INSTANTIATE_TEST_SUITE_P(
    cases, app_taken_label,
    ::testing::Values(taken_label_case{"window", "main", "other", "a window with label `main` already exists"},
                      taken_label_case{"webview", "other", "main", "a webview with label `main` already exists"}),
    row_name);

TEST(app, a_platform_failure_is_returned_and_frees_the_label) {
    fixture f;
    // Applies to one creation only; the second attempt below succeeds without resetting it.
    f.host.fail_next_create = "the native window could not be created";
    auto created = f.app->create_webview_window(window_named("main"), webview_named("main"));
    ASSERT_FALSE(created.has_value());
    EXPECT_EQ(created.error().description, "the native window could not be created");
    EXPECT_FALSE(f.app->has_window("main"));
    // Would fail with a label clash if the app kept its entry after the host's error.
    EXPECT_TRUE(f.app->create_webview_window(window_named("main"), webview_named("main")).has_value());
}

TEST(app, forgets_a_window_the_platform_destroyed) {
    fixture f;
    ASSERT_TRUE(f.app->create_webview_window(window_named("main"), webview_named("main")).has_value());
    // Destroyed through the host, not the app, so the app has to learn of it from the host and
    // drop both labels.
    ASSERT_TRUE(f.host.destroy("main").has_value());
    EXPECT_FALSE(f.app->has_window("main"));
    EXPECT_FALSE(f.app->has_webview("main"));
    EXPECT_FALSE(f.app->navigate("main", "https://a.test/x").has_value());
    // The navigation to the forgotten label was refused by the app and did not reach the host.
    EXPECT_TRUE(f.host.navigations.empty());
}

TEST(app, navigates_and_evaluates_by_web_view_label) {
    fixture f;
    // The two labels differ on purpose; with the same label, a lookup by window would pass
    // unnoticed.
    ASSERT_TRUE(f.app->create_webview_window(window_named("w"), webview_named("v")).has_value());
    EXPECT_TRUE(f.app->navigate("v", "https://a.test/next").has_value());
    EXPECT_TRUE(f.app->evaluate_script("v", "1+1").has_value());
    EXPECT_FALSE(f.app->navigate("w", "https://a.test/").has_value()) << "w names the window, not the view";
    ASSERT_EQ(f.host.navigations.size(), 1u);
    EXPECT_EQ(f.host.navigations[0].second, "https://a.test/next");
    ASSERT_EQ(f.host.scripts.size(), 1u);
}

TEST(app, finds_extensions_by_name) {
    std::vector<std::unique_ptr<shell::extension>> extensions;
    extensions.push_back(std::make_unique<named_extension>("opener"));
    fixture f({}, std::move(extensions));
    ASSERT_NE(f.app->find_extension("opener"), nullptr);
    EXPECT_EQ(f.app->find_extension("opener")->name(), "opener");
    // An unknown name gives a null pointer, not an error.
    EXPECT_EQ(f.app->find_extension("other"), nullptr);
}

TEST(app, work_posted_from_a_worker_reaches_the_main_loop) {
    fixture f;
    // Set after the post, so when the wait ends the work is already queued and run_posted is
    // certain to find it.
    std::atomic<bool> done{false};
    bool ran_on_main = false;
    f.app->tasks().submit([&] {
        EXPECT_TRUE(f.app->post_to_main([&] { ran_on_main = true; }).has_value());
        done = true;
    });
    while (!done) std::this_thread::yield();
    EXPECT_FALSE(ran_on_main) << "nothing runs before the loop takes it";
    // The return value is the number of posted items it ran.
    EXPECT_EQ(f.host.run_posted(), 1);
    EXPECT_TRUE(ran_on_main);
}

}  // namespace

// ---- the page helper scripts ------------------------------------------------------------------

// Each helper script is its extension's, in the extension order: the program's opener first, then
// the built-in families path, (event,) window, web view; each filled in for the platform's name.
TEST(app, gives_pages_the_helper_scripts_in_extension_order) {
    std::vector<std::unique_ptr<shell::extension>> own;
    own.push_back(opener::make_extension());
    test_support::app_fixture f({}, std::move(own));
    ASSERT_TRUE(f.app->create_webview_window(window_named("main"), webview_named("main")).has_value());
    ASSERT_EQ(f.host.windows.size(), 1u);
    const auto& scripts = f.host.windows[0].webview.scripts;
    // Gives the index of the first script containing the marker, or -1. It returns a signed int so
    // that a missing script can be told apart from index 0.
    const auto position = [&](std::string_view marker) {
        for (std::size_t i = 0; i < scripts.size(); ++i) {
            if (scripts[i].source.find(marker) != std::string::npos) return static_cast<int>(i);
        }
        return -1;
    };
    const int links = position("plugin:opener|open_url");
    const int path = position("'path'");
    const int drag = position("plugin:window|start_dragging");
    const int print = position("plugin:webview|print");
    // Strictly greater than 0, so at least one other script precedes the opener's. The chained
    // comparisons also prove presence, since a missing script would be -1 and break the order.
    EXPECT_GT(links, 0);
    EXPECT_LT(links, path);
    EXPECT_LT(path, drag);
    EXPECT_LT(drag, print);
    EXPECT_EQ(position("__TEMPLATE_"), -1) << "a placeholder was left unfilled";
    // The platform name is filled in as JSON inside a JavaScript string, hence the double quotes
    // within the single ones.
    EXPECT_NE(scripts[static_cast<std::size_t>(drag)].source.find(R"(JSON.parse('"linux"'))"), std::string::npos);
    EXPECT_EQ(position("set_webview_zoom"), -1) << "the zoom keys are off unless the web view asks";
}

// The back and forward buttons and drags are the shell's for every web view it makes.
TEST(app, evaluates_a_history_button_in_the_web_view_it_came_from) {
    fixture f;
    ASSERT_TRUE(f.app->create_webview_window(window_named("w"), webview_named("v")).has_value());
    const auto& webview = f.host.windows[0].webview;
    ASSERT_TRUE(webview.on_history_button);
    ASSERT_TRUE(webview.on_drag);
    webview.on_history_button({.pressed = false,
                               .button = host::history_button::forward,
                               .buttons = 1,
                               .click_count = 2,
                               .x = 1.5,
                               .y = 2,
                               .screen_x = 11.5,
                               .screen_y = 12,
                               .ctrl = true,
                               .meta = false,
                               .shift = false,
                               .alt = false});
    ASSERT_EQ(f.host.scripts.size(), 1u);
    EXPECT_EQ(f.host.scripts[0].first, "v");
    const std::string& script = f.host.scripts[0].second;
    for (const char* part : {R"("type":"mouseup")", R"("button":4)", R"("buttons":1)", R"("detail":2)", R"("x":1.5)",
                             R"("screenX":11.5)", R"("ctrlKey":true)"}) {
        EXPECT_NE(script.find(part), std::string::npos) << part;
    }
}

namespace {

struct drag_row {
    const char* name;
    host::drag_event event;
    std::string_view event_name;
    // The exact compact JSON text, so key order and number format count too.
    const char* payload;
};

class drag_messages : public testing::TestWithParam<drag_row> {};

}  // namespace

// Coordinates are written as floating-point numbers even when whole: 3 comes out as 3.0.
TEST_P(drag_messages, name_and_payload) {
    const auto message = bridge::drag_event_message(GetParam().event);
    EXPECT_EQ(message.name, GetParam().event_name);
    EXPECT_EQ(message.payload.dump(), GetParam().payload);
}

INSTANTIATE_TEST_SUITE_P(
    table, drag_messages,
    testing::Values(drag_row{"enter_with_paths",
                             {host::drag_phase::enter, {"/home/u/a b.txt", "/tmp/c"}, 3, 4.5},
                             "shell://drag-enter",
                             R"({"paths":["/home/u/a b.txt","/tmp/c"],"position":{"x":3.0,"y":4.5}})"},
                    drag_row{"enter_without_files",
                             {host::drag_phase::enter, {}, 0, 0},
                             "shell://drag-enter",
                             R"({"paths":[],"position":{"x":0.0,"y":0.0}})"},
                    drag_row{"over_has_only_the_position",
                             {host::drag_phase::over, {"/ignored"}, 7, 8},
                             "shell://drag-over",
                             R"({"position":{"x":7.0,"y":8.0}})"},
                    drag_row{"drop",
                             {host::drag_phase::drop, {"/tmp/c"}, 1, 2},
                             "shell://drag-drop",
                             R"({"paths":["/tmp/c"],"position":{"x":1.0,"y":2.0}})"},
                    drag_row{"leave_is_null", {host::drag_phase::leave, {}, 5, 5}, "shell://drag-leave", "null"}),
    row_name);
