// The shell scheme as the application serves it: one registration for every web view, each
// request answered on the task pool with the window origin of the asking web view.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "app_fixture.h"
#include "fake_host.h"
#include "shell/app.h"

namespace {

using namespace ormel;
namespace h = ormel::host;

// Keeps the handlers it is given, so that a test can play the engine's requests.
class scheme_host : public test_support::fake_host {
public:
    // The working handler stays in this class and the base gets an empty one, so requests must be
    // played through `handlers`; the base's `scheme_handlers` holds nothing callable here.
    std::expected<void, ormel::support::error> register_scheme(std::string scheme, h::scheme_options options,
                                                               h::scheme_handler handler) override {
        registered.push_back({scheme, options});
        // `emplace` would keep the first handler if a name came twice, while `registered` would
        // still grow, so a repeat shows in its size.
        handlers.emplace(scheme, std::move(handler));
        return fake_host::register_scheme(std::move(scheme), options, {});
    }
    void set_window_icon(const h::window_icon& icon) override { icons.push_back(icon); }

    std::vector<std::pair<std::string, h::scheme_options>> registered;
    std::map<std::string, h::scheme_handler> handlers;
    std::vector<h::window_icon> icons;
};

// `thread` is taken inside the responder, so it names the thread that answered, not the one that
// asked.
struct answer {
    h::scheme_response response;
    std::thread::id thread;
};

class ShellSchemeWiring : public testing::Test, protected test_support::basic_app_fixture<scheme_host> {
protected:
    // A build that failed has failed the test already; its body must not run without an app.
    void SetUp() override { ASSERT_NE(app, nullptr); }

    // One label serves both window and web view: `destroy` looks for the window's label, while
    // requests name the web view. It is copied into the window first because the web view then
    // takes it by move.
    void open(std::string label, std::string url) {
        host::window_options window;
        window.label = label;
        window.title = "t";
        host::webview_options webview;
        webview.label = std::move(label);
        webview.url = std::move(url);
        ASSERT_TRUE(app->create_webview_window(std::move(window), std::move(webview)).has_value());
    }

    // Plays one engine request and waits for its answer from the pool.
    answer request(std::string webview_label, std::string url) {
        // Shared with the responder, so the promise lives for as long as the handler holds on to
        // that callback.
        auto promise = std::make_shared<std::promise<answer>>();
        auto future = promise->get_future();
        h::scheme_request r;
        r.webview_label = std::move(webview_label);
        r.method = "GET";
        r.url = std::move(url);
        host.handlers.at("shell")(std::move(r), [promise](h::scheme_response response) {
            promise->set_value({std::move(response), std::this_thread::get_id()});
        });
        EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        return future.get();
    }

    // Names are compared exactly, case included, and the first match wins. The fallback text keeps
    // a missing header apart from one with an empty value.
    static std::string header(const h::scheme_response& response, std::string_view name) {
        for (const auto& h : response.headers) {
            if (h.name == name) return h.value;
        }
        return "<absent>";
    }
};

// Two views are opened so that registering once per view would give more than two rows. The index
// checks also fix the order of the two schemes.
TEST_F(ShellSchemeWiring, RegistersTheShellAndIpcSchemesOnceAsSecureForEveryWebView) {
    open("main", "https://app.example/");
    open("second", "https://app.example/other");
    ASSERT_EQ(host.registered.size(), 2u);
    EXPECT_EQ(host.registered[0].first, "shell");
    EXPECT_EQ(host.registered[1].first, "ipc");
    EXPECT_TRUE(host.registered[0].second.secure);
    EXPECT_TRUE(host.registered[1].second.secure) << "an https page's calls would be blocked as mixed content";
}

TEST_F(ShellSchemeWiring, AnswersOnAWorkerWithTheAskingViewsOrigin) {
    open("main", "https://app.example:8443/start");
    open("second", "http://127.0.0.1:9000/");
    const answer main = request("main", "shell://localhost/styles.css");
    EXPECT_NE(main.thread, std::this_thread::get_id());
    EXPECT_EQ(main.response.status, 200);
    EXPECT_EQ(header(main.response, "Access-Control-Allow-Origin"), "https://app.example:8443");
    EXPECT_EQ(header(main.response, "Content-Type"), "text/css");
    EXPECT_EQ(header(main.response, "Content-Security-Policy"), "<absent>");
    // The byte count of the served stylesheet, so it has to change along with that asset.
    EXPECT_EQ(main.response.body.size(), 641u);
    EXPECT_EQ(header(request("second", "shell://localhost/").response, "Access-Control-Allow-Origin"),
              "http://127.0.0.1:9000");
}

TEST_F(ShellSchemeWiring, AViewThatIsGoneOrUnknownGetsTheNullOrigin) {
    open("main", "https://app.example/");
    EXPECT_EQ(header(request("", "shell://localhost/").response, "Access-Control-Allow-Origin"), "null");
    // `destroy` erases the window and then calls its `on_destroyed`, which is how the core hears
    // of it; only after that does the label lose its https origin.
    ASSERT_TRUE(host.destroy("main").has_value());
    EXPECT_EQ(header(request("main", "shell://localhost/").response, "Access-Control-Allow-Origin"), "null");
}

TEST_F(ShellSchemeWiring, GivesTheHostTheDefaultWindowIconWhenTheLoopIsReady) {
    // The fake's `run` calls the ready callback and drains the posted tasks before it returns, so
    // the icon is recorded by the next line.
    ASSERT_TRUE(app->run().has_value());
    ASSERT_EQ(host.icons.size(), 1u);
    EXPECT_EQ(host.icons[0].name, "com.ormelcoaching.desktop");
    EXPECT_EQ(host.icons[0].width, 32u);
    EXPECT_EQ(host.icons[0].height, 32u);
    // 32 x 32 pixels at four RGBA bytes each make 4096.
    EXPECT_EQ(host.icons[0].rgba.size(), 4096u);
}

}  // namespace
