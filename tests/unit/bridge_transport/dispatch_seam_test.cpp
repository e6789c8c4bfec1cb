// The dispatcher in use while nothing is authorized: it serves the channel fetch and refuses
// everything else, answering at once.

#include <gtest/gtest.h>

#include <optional>

#include "bridge/dispatch_seam.h"
#include "row_name.h"

namespace ormel::bridge {
namespace {

using ormel::test_support::row_name;

// Headers default to none, which lets the fetch command reach its own refusal for a missing
// header.
invoke_request call(std::string command, std::vector<host::http_header> headers = {}) {
    return invoke_request{.command = std::move(command),
                          .caller = *url::url::parse("https://app.example"),
                          .body = nlohmann::json::object(),
                          .headers = std::move(headers),
                          .invoke_key = {}};
}

// The callback writes into a local by reference, so this helper only suits a dispatcher that
// answers before it returns. A later answer would write to a variable that no longer exists, and
// an absent one shows as `nullopt`.
std::optional<invoke_response> dispatch(channel_data_queue& queue, invoke_request request) {
    std::optional<invoke_response> answer;
    dispatch_until_authorized(queue)(std::move(request), [&](invoke_response r) { answer = std::move(r); });
    return answer;
}

struct seam_row {
    const char* name;
    std::string command;
    invoke_response answer;
};

void PrintTo(const seam_row& row, std::ostream* out) { *out << row.name; }

class DispatchSeam : public testing::TestWithParam<seam_row> {};

TEST_P(DispatchSeam, RefusesWithTheRoutingText) {
    channel_data_queue queue;
    EXPECT_EQ(dispatch(queue, call(GetParam().command)), GetParam().answer);
}

// The `plugin:` form decides the text: such commands are refused by the ACL, others are not found.
// The empty name leaves two spaces in its message. The fetch command gets past both and fails on
// its header.
INSTANTIATE_TEST_SUITE_P(
    Commands, DispatchSeam,
    testing::Values(seam_row{"extension_command", "plugin:window|set_title",
                             failure("Command plugin:window|set_title not allowed by ACL")},
                    seam_row{"unknown_extension", "plugin:nothing|here", failure("Command plugin:nothing|here not allowed by ACL")},
                    seam_row{"core_command", "ping", failure("Command ping not found")},
                    seam_row{"empty", "", failure("Command  not found")},
                    seam_row{"fetch_without_header", std::string(channel_fetch_command), failure("missing channel id header")}),
    row_name);

TEST(DispatchSeam, ServesTheChannelFetchFromTheQueue) {
    channel_data_queue queue;
    const std::uint32_t id = queue.put(binary_answer{"bytes"});
    // Builds a new request for each call, because `dispatch` takes its request by value and moves
    // it onward.
    const auto fetch = [&] { return call(std::string(channel_fetch_command), {{"Shell-Channel-Id", std::to_string(id)}}); };
    EXPECT_EQ(dispatch(queue, fetch()), invoke_response(binary_answer{"bytes"}));
    // The first fetch took the body out of the queue, so the same id now finds nothing.
    EXPECT_EQ(dispatch(queue, fetch()), failure("data not found"));
}

}  // namespace
}  // namespace ormel::bridge
