/*
 * Checks the application's life from build to the end of its event loop, with a fake host in place
 * of the platform. Work posted before run is carried out by the loop; once run has returned,
 * requests to the application come back with an error and leave no trace in the host. A host that
 * refuses the menu makes the build itself fail.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "app_fixture.h"
#include "fake_host.h"
#include "row_name.h"
#include "shell/app.h"

namespace {

using namespace ormel;
using ormel::test_support::row_name;

using ran_app = test_support::app_fixture;

// Once the loop has ended, every request the shell would hand to it is refused the same way.
struct late_request {
    std::string name;
    std::function<std::expected<void, ormel::support::error>(shell::app&)> send;
};

using ormel::test_support::PrintTo;

class after_the_loop : public testing::TestWithParam<late_request> {};

// The loop is run to its end before the row's request is sent. Besides the error text, the host
// must show no window and no posted work, so a request that reports a refusal but still gets
// through would fail.
TEST_P(after_the_loop, a_request_is_refused) {
    ran_app a;
    ASSERT_TRUE(a.app->run().has_value());
    auto answer = GetParam().send(*a.app);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().description, "the event loop has been closed");
    EXPECT_TRUE(a.host.windows.empty());
    EXPECT_EQ(a.host.run_posted(), 0) << "nothing may reach the ended loop";
}

INSTANTIATE_TEST_SUITE_P(
    requests, after_the_loop,
    testing::Values(late_request{"create_window",
                                 [](shell::app& app) -> std::expected<void, ormel::support::error> {
                                     host::window_options w;
                                     w.label = "main";
                                     host::webview_options v;
                                     v.label = "main";
                                     v.url = "https://a.test/";
                                     auto made = app.create_webview_window(std::move(w), std::move(v));
                                     // The two results hold different value types, so only the
                                     // error is passed on; a success becomes an empty one.
                                     if (!made) return std::unexpected(made.error());
                                     return {};
                                 }},
                    late_request{"navigate", [](shell::app& app) { return app.navigate("main", "https://a.test/"); }},
                    late_request{"evaluate_script", [](shell::app& app) { return app.evaluate_script("main", "1"); }},
                    late_request{"post_to_main", [](shell::app& app) { return app.post_to_main([] {}); }},
                    late_request{"run_again",
                                 [](shell::app& app) -> std::expected<void, ormel::support::error> {
                                     // An application runs once: a second run on the same object
                                     // is refused like the other late requests.
                                     auto ran = app.run();
                                     if (!ran) return std::unexpected(ran.error());
                                     return {};
                                 }}),
    row_name);

TEST(lifecycle, work_posted_before_the_loop_ends_is_accepted) {
    ran_app a;
    int ran = 0;
    // Posting only queues the function. It holds a reference to ran, which stays valid because run
    // carries it out inside this test.
    EXPECT_TRUE(a.app->post_to_main([&ran] { ++ran; }).has_value());
    auto status = a.app->run();  // the fake loop runs what was posted, then ends with 0
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(ran, 1);
}

// The menu is part of building the application: a platform that cannot install it fails the
// build, with the platform's description, which start-up turns into its fatal message.
class menuless_host : public test_support::fake_host {
public:
    std::expected<void, ormel::support::error> install_menu(const menu::menu_bar& bar) override {
        // Keeps a copy before refusing, so the test can look at the menu after the build has
        // failed and whatever bar referred to may be gone.
        seen = bar;
        return std::unexpected(ormel::support::error{"no menu bar here"});
    }
    menu::menu_bar seen;
};

TEST(lifecycle, a_menu_the_platform_refuses_fails_the_build) {
    menuless_host host;
    auto built = test_support::build_app(host);
    ASSERT_FALSE(built.has_value());
    EXPECT_EQ(built.error().description, "no menu bar here");
    // Asserted rather than expected, because front on an empty list is undefined behaviour.
    ASSERT_EQ(host.seen.submenus.size(), 6U);
    EXPECT_EQ(host.seen.submenus.front().title, "Ormel");
}

}  // namespace
