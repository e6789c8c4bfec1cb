#include "policy/media_permission.h"

#include <gtest/gtest.h>

#include <string>

#include "row_name.h"

namespace {

using namespace ormel;
using host::media_decision;

// The devices a row asks for; the page is the row's own column.
struct media_request {
    bool audio = false;
    bool video = false;
    bool display = false;
};
using ormel::test_support::row_name;

struct media_case {
    const char* name;
    const char* page;
    media_request request;
    media_decision decision;
};

class media_permission_table : public testing::TestWithParam<media_case> {};

TEST_P(media_permission_table, decides) {
    const auto& row = GetParam();
    const auto reference = url::url::parse("https://app.example.com/");
    ASSERT_TRUE(reference);
    const host::media_request request{
        .page_url = row.page, .audio = row.request.audio, .video = row.request.video, .display = row.request.display};
    EXPECT_EQ(policy::decide_media(*reference, request), row.decision);
}

constexpr media_request camera_and_microphone{.audio = true, .video = true};

INSTANTIATE_TEST_SUITE_P(
    pages, media_permission_table,
    testing::Values(
        media_case{"internal_both", "https://app.example.com/session", camera_and_microphone,
                   media_decision::grant},
        media_case{"internal_camera", "https://app.example.com/", {.video = true},
                   media_decision::grant},
        media_case{"internal_microphone", "https://APP.example.com:8443/", {.audio = true},
                   media_decision::grant},
        media_case{"internal_screen", "https://app.example.com/", {.video = true, .display = true},
                   media_decision::deny},
        media_case{"internal_no_device", "https://app.example.com/", {}, media_decision::deny},
        media_case{"other_host", "https://other.example.org/", camera_and_microphone,
                   media_decision::deny},
        media_case{"sub_domain", "https://www.app.example.com/", camera_and_microphone,
                   media_decision::deny},
        media_case{"http_on_https_host", "http://app.example.com/", camera_and_microphone,
                   media_decision::deny},
        media_case{"file_page", "file:///tmp/page.html", camera_and_microphone,
                   media_decision::deny},
        media_case{"data_page", "data:text/html,x", camera_and_microphone, media_decision::deny},
        media_case{"no_address", "", camera_and_microphone, media_decision::deny},
        media_case{"unparsable", "https://exa mple.com/", camera_and_microphone,
                   media_decision::deny}),
    row_name);

}  // namespace
