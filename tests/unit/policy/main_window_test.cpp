/*
 * Creates the main window through the program's own code on a fake host, then calls the hooks
 * attached to it as the platform would. The hooks are taken from the host's window record, so the
 * window has to be created first. Their answers are checked directly, while their effects are read
 * from the lists the fake host keeps. A navigation posted by a hook shows up there only after the
 * test has run the posted work.
 */
#include "program/main_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app_fixture.h"
#include "row_name.h"

namespace {

using namespace ormel;
using ormel::test_support::row_name;

struct fixture : test_support::app_fixture {
    url::url start = *url::url::parse("https://app.example.test/home?x=1");

    // Expects exactly one window. A mismatch is recorded without ending the test, so the lookup
    // below still runs.
    test_support::fake_host::window& created() {
        EXPECT_EQ(host.windows.size(), 1u);
        return host.windows.at(0);
    }
};

TEST(main_window, is_described_as_the_program_shows_it) {
    fixture f;
    ASSERT_TRUE(program::create_main_window(*f.app, f.start).has_value());
    const auto& w = f.created();
    EXPECT_EQ(w.options.label, "main");
    EXPECT_EQ(w.webview.label, "main");
    EXPECT_EQ(w.options.title, "Ormel Coaching");
    EXPECT_EQ(w.options.inner_size, (host::size{1280, 840}));
    EXPECT_EQ(w.options.min_inner_size, (host::size{900, 600}));
    EXPECT_TRUE(w.options.resizable);
    EXPECT_TRUE(w.options.centered);
    EXPECT_EQ(w.webview.url, "https://app.example.test/home?x=1");
    EXPECT_TRUE(w.webview.on_navigation);
    EXPECT_TRUE(w.webview.on_new_window);
}

// The label is the key: the first window holds `main`, so the second call returns an error even
// though its arguments are the same.
TEST(main_window, a_second_window_named_main_is_the_creation_error) {
    fixture f;
    ASSERT_TRUE(program::create_main_window(*f.app, f.start).has_value());
    auto again = program::create_main_window(*f.app, f.start);
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().description, "a window with label `main` already exists");
}

TEST(main_window, a_platform_failure_is_returned_unchanged) {
    fixture f;
    // Has to be set before the call, since it decides how the next window creation on the fake
    // host ends.
    f.host.fail_next_create = "the web view could not be created";
    auto created = program::create_main_window(*f.app, f.start);
    ASSERT_FALSE(created.has_value());
    EXPECT_EQ(created.error().description, "the web view could not be created");
}

host::navigation_request nav(std::string url, bool download = false) {
    host::navigation_request r;
    r.url = std::move(url);
    r.is_download = download;
    return r;
}

host::new_window_request popup(std::string url) {
    host::new_window_request r;
    r.url = std::move(url);
    return r;
}

struct navigation_case {
    const char* name;
    host::navigation_request request;
    host::navigation_decision expected;
};

class main_window_navigation : public ::testing::TestWithParam<navigation_case> {};

// Only cases that stay inside: an outside target would start the desktop's real handler.
TEST_P(main_window_navigation, keeps_the_application_inside) {
    fixture f;
    ASSERT_TRUE(program::create_main_window(*f.app, f.start).has_value());
    EXPECT_EQ(f.created().webview.on_navigation(GetParam().request), GetParam().expected);
}

// The port is not compared, so 8443 on the same host stays in the window. The download is
// cancelled although its host matches.
INSTANTIATE_TEST_SUITE_P(
    cases, main_window_navigation,
    ::testing::Values(
        navigation_case{"same_host", nav("https://app.example.test/other"), host::navigation_decision::allow},
        navigation_case{"same_host_other_port", nav("https://app.example.test:8443/"),
                        host::navigation_decision::allow},
        navigation_case{"about_blank", nav("about:blank"), host::navigation_decision::allow},
        navigation_case{"download", nav("https://app.example.test/f.zip", true), host::navigation_decision::cancel},
        navigation_case{"no_address", nav(""), host::navigation_decision::cancel},
        navigation_case{"data_address", nav("data:text/html,x"), host::navigation_decision::cancel}),
    row_name);

// An extension whose navigation hook answers as it is told.
class navigation_hook : public shell::extension {
public:
    // Keeps only a view of the name, so the text has to outlive the extension; the tests pass
    // string literals, which do.
    navigation_hook(std::string_view name, bool allows) : m_name(name), m_allows(allows) {}
    std::string_view name() const override { return m_name; }
    bool allows_navigation(const url::url&) const override { return m_allows; }

private:
    std::string_view m_name;
    bool m_allows;
};

struct veto_case {
    const char* name;
    const char* address;
    bool extension_allows;
    host::navigation_decision expected;
};

class app_navigation : public ::testing::TestWithParam<veto_case> {};

// The first extension allows in each row and the second follows the row, so a refusal by the
// second shows that an earlier yes does not settle the question.
TEST_P(app_navigation, needs_the_callback_and_every_extension) {
    const auto& c = GetParam();
    std::vector<std::unique_ptr<shell::extension>> extensions;
    extensions.push_back(std::make_unique<navigation_hook>("first", true));
    extensions.push_back(std::make_unique<navigation_hook>("second", c.extension_allows));
    test_support::app_fixture f({}, std::move(extensions));
    ASSERT_TRUE(f.app);
    ASSERT_TRUE(program::create_main_window(*f.app, *url::url::parse("https://a.test/")).has_value());
    const auto& handler = f.host.windows.at(0).webview.on_navigation;
    ASSERT_TRUE(handler);
    EXPECT_EQ(handler(nav(c.address)), c.expected);
}

// Navigation goes ahead only when both sides agree: the data: address is cancelled with two
// willing extensions, and the internal page is cancelled by one unwilling extension.
INSTANTIATE_TEST_SUITE_P(
    cases, app_navigation,
    ::testing::Values(veto_case{"both_allow", "https://a.test/page", true, host::navigation_decision::allow},
                      veto_case{"callback_cancels", "data:text/html,x", true, host::navigation_decision::cancel},
                      veto_case{"extension_vetoes", "https://a.test/page", false, host::navigation_decision::cancel}),
    row_name);

// The new window is refused and its address is loaded in the existing one instead. The load is
// posted, so the list stays empty until run_posted() has run that one task.
TEST(main_window, an_internal_new_window_loads_in_main_after_the_answer) {
    fixture f;
    ASSERT_TRUE(program::create_main_window(*f.app, f.start).has_value());
    auto answer = f.created().webview.on_new_window(popup("https://app.example.test/popup"));
    EXPECT_EQ(answer, host::new_window_decision::deny);
    EXPECT_TRUE(f.host.navigations.empty()) << "the navigation waits for the loop";
    EXPECT_EQ(f.host.run_posted(), 1);
    ASSERT_EQ(f.host.navigations.size(), 1u);
    EXPECT_EQ(f.host.navigations[0], (std::pair<std::string, std::string>{"main", "https://app.example.test/popup"}));
}

// An empty address is no error here: it becomes about:blank and takes the same posted path into
// main.
TEST(main_window, a_new_window_without_address_loads_about_blank_in_main) {
    fixture f;
    ASSERT_TRUE(program::create_main_window(*f.app, f.start).has_value());
    EXPECT_EQ(f.created().webview.on_new_window(popup("")), host::new_window_decision::deny);
    f.host.run_posted();
    ASSERT_EQ(f.host.navigations.size(), 1u);
    EXPECT_EQ(f.host.navigations[0].second, "about:blank");
}

// Sets the gesture flag explicitly, since it decides whether the hand-out limit holds the request
// back.
host::navigation_request outside(std::string url, bool gesture) {
    host::navigation_request r = nav(std::move(url));
    r.user_gesture = gesture;
    return r;
}

// The fake host only records what would be handed out.
TEST(main_window, a_page_hands_out_one_address_per_document_without_a_click) {
    fixture f;
    ASSERT_TRUE(program::create_main_window(*f.app, f.start).has_value());
    auto& webview = f.created().webview;
    // Each round makes two requests without a click, one per hook, and both draw on the same
    // allowance. Only the navigation of round 0 goes out, which leaves 2 * 100 - 1 = 199 held
    // back.
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(webview.on_navigation(outside("https://elsewhere.test/" + std::to_string(i), false)),
                  host::navigation_decision::cancel);
        host::new_window_request r = popup("https://elsewhere.test/popup");
        EXPECT_EQ(webview.on_new_window(r), host::new_window_decision::deny);
    }
    // The hooks give the same answers whether or not an address was handed out, so only this list
    // tells the two apart.
    EXPECT_EQ(f.host.opened, (std::vector<std::string>{"https://elsewhere.test/0"}));
    // Clicks always go out.
    EXPECT_EQ(webview.on_navigation(outside("https://elsewhere.test/clicked", true)),
              host::navigation_decision::cancel);
    host::new_window_request clicked = popup("https://elsewhere.test/clicked-popup");
    clicked.user_gesture = true;
    EXPECT_EQ(webview.on_new_window(clicked), host::new_window_decision::deny);
    EXPECT_EQ(f.host.opened, (std::vector<std::string>{"https://elsewhere.test/0", "https://elsewhere.test/clicked",
                                                       "https://elsewhere.test/clicked-popup"}));
    ASSERT_TRUE(webview.on_document_started);
    // Capturing has to start before the hook runs, since the report is written to stderr during
    // that call. The two clicks were handed out and do not add to the 199.
    testing::internal::CaptureStderr();
    webview.on_document_started();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ormel-desktop: the page asked without a click to open 199 more outside addresses; not handed to "
              "the desktop\n");
}

}  // namespace
