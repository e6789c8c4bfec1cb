/*
 * Checks which pages may use the camera and microphone or show notifications. Both tables hold the
 * application's address fixed and vary the page that asks, so the outcome comes down to that
 * page's address and, for media, the devices requested. Page addresses go in as text, because the
 * policy has to answer one that does not parse with a refusal. The policy functions are called
 * directly, with no window or host involved.
 */
#include "policy/media_permission.h"

#include <gtest/gtest.h>

#include <string>

#include "row_name.h"

namespace {

using namespace ormel;
using host::permission_decision;

// The devices a row asks for; the page is the row's own column.
struct media_request {
    bool audio = false;
    bool video = false;
    // Can be set together with video, and then turns the request into a refusal.
    bool display = false;
};
using ormel::test_support::row_name;

struct media_case {
    const char* name;
    const char* page;
    media_request request;
    permission_decision decision;
};

class media_permission_table : public testing::TestWithParam<media_case> {};

TEST_P(media_permission_table, decides) {
    const auto& row = GetParam();
    // The page column is judged against this address; a failed parse ends the row before the
    // result is dereferenced.
    const auto reference = url::url::parse("https://app.example.com/");
    ASSERT_TRUE(reference);
    const host::media_request request{
        .page_url = row.page, .audio = row.request.audio, .video = row.request.video, .display = row.request.display};
    EXPECT_EQ(policy::decide_media(*reference, request), row.decision);
}

// display stays false, so the rows with a foreign page are refused for the page and not for the
// devices.
constexpr media_request camera_and_microphone{.audio = true, .video = true};

// A grant takes an internal page, at least one of camera and microphone, and no display. Video
// alone is granted, video with display on the same page is denied, and asking for nothing is
// denied as well. Letter case and port of the host do not matter, while a subdomain or plain http
// does.
INSTANTIATE_TEST_SUITE_P(
    pages, media_permission_table,
    testing::Values(
        media_case{"internal_both", "https://app.example.com/session", camera_and_microphone,
                   permission_decision::grant},
        media_case{"internal_camera", "https://app.example.com/", {.video = true}, permission_decision::grant},
        media_case{"internal_microphone", "https://APP.example.com:8443/", {.audio = true}, permission_decision::grant},
        media_case{
            "internal_screen", "https://app.example.com/", {.video = true, .display = true}, permission_decision::deny},
        media_case{"internal_no_device", "https://app.example.com/", {}, permission_decision::deny},
        media_case{"other_host", "https://other.example.org/", camera_and_microphone, permission_decision::deny},
        media_case{"sub_domain", "https://www.app.example.com/", camera_and_microphone, permission_decision::deny},
        media_case{"http_on_https_host", "http://app.example.com/", camera_and_microphone, permission_decision::deny},
        media_case{"file_page", "file:///tmp/page.html", camera_and_microphone, permission_decision::deny},
        media_case{"data_page", "data:text/html,x", camera_and_microphone, permission_decision::deny},
        media_case{"no_address", "", camera_and_microphone, permission_decision::deny},
        media_case{"unparsable", "https://exa mple.com/", camera_and_microphone, permission_decision::deny}),
    row_name);

struct notification_case {
    const char* name;
    const char* page;
    host::permission_decision decision;
};

class notification_permission_table : public testing::TestWithParam<notification_case> {};

TEST_P(notification_permission_table, decides) {
    const auto& row = GetParam();
    const auto reference = url::url::parse("https://app.example.com/");
    ASSERT_TRUE(reference);
    EXPECT_EQ(policy::decide_notification(*reference, {.page_url = row.page}), row.decision);
}

constexpr auto grant = host::permission_decision::grant;
constexpr auto deny = host::permission_decision::deny;

INSTANTIATE_TEST_SUITE_P(pages, notification_permission_table,
                         testing::Values(notification_case{"internal_host", "https://app.example.com/inbox?c=1", grant},
                                         notification_case{"internal_host_in_capitals", "https://APP.Example.com/",
                                                           grant},
                                         notification_case{"other_port", "https://app.example.com:8443/", grant},
                                         notification_case{"about_page", "about:blank", grant},
                                         notification_case{"shell_page", "shell://localhost/index.html", grant},
                                         notification_case{"other_host", "https://other.example.org/", deny},
                                         notification_case{"sub_domain", "https://www.app.example.com/", deny},
                                         notification_case{"parent_domain", "https://example.com/", deny},
                                         notification_case{"http_on_https_host", "http://app.example.com/", deny},
                                         notification_case{"data_page", "data:text/html,<p>x", deny},
                                         notification_case{"blob_page", "blob:https://app.example.com/0f1e", deny},
                                         notification_case{"file_page", "file:///tmp/page.html", deny},
                                         notification_case{"opaque_address", "mailto:coach@example.com", deny},
                                         notification_case{"no_address", "", deny},
                                         notification_case{"unparsable", "https://exa mple.com/", deny}),
                         row_name);

}  // namespace
