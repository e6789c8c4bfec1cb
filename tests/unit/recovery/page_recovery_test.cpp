// What a web view shows when its page cannot be, decided by the core over the fake host: the
// crash bound, the retry schedule, which own page, and when the server is asked.
#include "recovery/page_recovery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "fake_host.h"
#include "recovery/own_page.h"

namespace {

using namespace std::chrono_literals;
using ormel::host::load_failure;
using ormel::host::load_failure_report;
namespace recovery = ormel::recovery;

constexpr const char* address = "https://app.example.test/plan";

struct fixture : testing::Test {
    ormel::test_support::fake_host host;
    recovery::page_recovery::clock::time_point now{};
    std::optional<recovery::page_recovery> page;

    fixture() {
        host.current_urls["main"] = address;
        ormel::host::window_options window;
        window.label = "main";
        ormel::host::webview_options webview;
        webview.label = "main";
        EXPECT_TRUE(host.create_window(std::move(window), std::move(webview), {}).has_value());
        page.emplace(host, "main", [this] { return now; });
    }

    void fail(load_failure cause, bool network_available = true) {
        page->on_load_failed(
            {.url = address, .cause = cause, .detail = "test", .network_available = network_available});
    }
    // The timers pending, by their delays, in the order they were started.
    [[nodiscard]] std::vector<std::chrono::milliseconds> delays() const {
        std::vector<std::chrono::milliseconds> out;
        for (const auto& t : host.timers) out.push_back(t.delay);
        return out;
    }
};

using lost_process = fixture;

TEST_F(lost_process, is_reloaded_once_after_a_pause_however_often_it_ends_meanwhile) {
    page->on_process_ended();
    page->on_process_ended();
    ASSERT_EQ(delays(), (std::vector{500ms}));
    EXPECT_TRUE(host.reloads.empty());
    host.run_next_timer();
    EXPECT_EQ(host.reloads, (std::vector<std::string>{"main"}));
    EXPECT_TRUE(host.own_pages.empty());
}

TEST_F(lost_process, ending_too_often_shows_the_stopped_page_until_the_user_acts) {
    // The view has forgotten its address: the last committed one is named.
    page->on_document_started();
    host.current_urls.erase("main");
    for (int end = 0; end < 2; ++end) {
        page->on_process_ended();
        host.run_next_timer();
        now += 10s;
    }
    page->on_process_ended();
    host.run_next_timer();
    EXPECT_EQ(host.reloads.size(), 2u);
    ASSERT_EQ(host.own_pages.size(), 1u);
    EXPECT_EQ(host.own_pages[0].html, recovery::stopped_page(address));
    EXPECT_EQ(host.own_pages[0].url, address);

    page->on_document_started();  // the stopped page itself
    page->on_user_navigation();
    page->on_process_ended();
    host.run_next_timer();
    EXPECT_EQ(host.reloads.size(), 3u);
}

TEST_F(lost_process, ends_spread_over_more_than_the_span_keep_reloading) {
    for (int end = 0; end < 5; ++end) {
        page->on_process_ended();
        host.run_next_timer();
        now += 16s;
    }
    EXPECT_EQ(host.reloads.size(), 5u);
    EXPECT_TRUE(host.own_pages.empty());
}

using unreachable_page = fixture;

TEST_F(unreachable_page, shows_the_offline_page_and_retries_at_growing_intervals) {
    fail(load_failure::no_answer);
    ASSERT_EQ(host.own_pages.size(), 1u);
    EXPECT_EQ(host.own_pages[0].html, recovery::offline_page(load_failure::no_answer, address));
    EXPECT_EQ(host.own_pages[0].url, address);
    page->on_document_started();                         // the offline page itself: still offline
    EXPECT_EQ(delays(), (std::vector{3000ms, 2000ms}));  // the server probe, the page's retry

    std::vector<std::chrono::milliseconds> retries;
    for (int attempt = 0; attempt < 7; ++attempt) {
        retries.push_back(host.run_last_timer());  // the retry; the probe's pause goes on
        EXPECT_EQ(host.navigations.back(), (std::pair<std::string, std::string>{"main", address}));
        fail(load_failure::no_answer);
        page->on_document_started();
    }
    EXPECT_EQ(retries, (std::vector{2000ms, 4000ms, 8000ms, 16000ms, 32000ms, 60000ms, 60000ms}));

    // The page is back: nothing is pending, and the next failure starts the schedule afresh.
    page->on_document_started();
    EXPECT_TRUE(host.timers.empty());
    fail(load_failure::no_answer);
    EXPECT_EQ(delays(), (std::vector{3000ms, 2000ms}));
}

TEST_F(unreachable_page, without_a_network_says_so_whatever_the_failure) {
    fail(load_failure::host_not_found, false);
    ASSERT_EQ(host.own_pages.size(), 1u);
    EXPECT_EQ(host.own_pages[0].html, recovery::offline_page(load_failure::no_network, address));
}

TEST_F(unreachable_page, with_an_untrusted_certificate_waits_for_the_user) {
    fail(load_failure::certificate);
    ASSERT_EQ(host.own_pages.size(), 1u);
    EXPECT_EQ(host.own_pages[0].html, recovery::offline_page(load_failure::certificate, address));
    EXPECT_TRUE(host.timers.empty());
    page->on_network_changed(true);
    EXPECT_TRUE(host.timers.empty());
}

TEST_F(unreachable_page, is_loaded_as_soon_as_the_server_accepts_a_connection) {
    fail(load_failure::no_answer);
    host.run_next_timer();  // the probe's pause
    ASSERT_EQ(host.probes.size(), 1u);
    EXPECT_EQ(host.probes[0].server, "app.example.test");
    EXPECT_EQ(host.probes[0].port, 443);
    host.answer_probe(false);
    EXPECT_EQ(delays(), (std::vector{2000ms, 3000ms}));  // the retry, the next probe's pause
    host.run_next_timer();                               // the retry: asked again, still down
    fail(load_failure::no_answer);
    host.run_next_timer();  // the probe's pause
    host.answer_probe(true);
    EXPECT_EQ(host.navigations.size(), 2u);
    EXPECT_TRUE(host.timers.empty());

    // A server that accepts connections but still fails the page is not asked again until the
    // page's own retry has come.
    fail(load_failure::no_answer);
    EXPECT_EQ(delays(), (std::vector{8000ms}));
    host.run_next_timer();
    fail(load_failure::no_answer);
    EXPECT_EQ(delays(), (std::vector{3000ms, 16000ms}));
}

TEST_F(unreachable_page, is_tried_again_when_the_network_returns_never_sooner_than_the_shortest_delay) {
    fail(load_failure::no_network, false);
    now += 500ms;
    page->on_network_changed(false);
    EXPECT_EQ(delays(), (std::vector{3000ms, 2000ms}));
    page->on_network_changed(true);
    EXPECT_EQ(delays(), (std::vector{3000ms, 1500ms}));
    now += 10s;
    page->on_network_changed(true);
    EXPECT_EQ(delays(), (std::vector{3000ms, 0ms}));
}

TEST_F(unreachable_page, ends_with_nothing_pending) {
    fail(load_failure::no_answer);
    host.run_next_timer();  // the probe's pause: a probe is under way
    page->on_process_ended();
    ASSERT_FALSE(host.timers.empty());
    ASSERT_FALSE(host.probes.empty());
    page.reset();
    EXPECT_TRUE(host.timers.empty());
    EXPECT_TRUE(host.probes.empty());
}

}  // namespace
