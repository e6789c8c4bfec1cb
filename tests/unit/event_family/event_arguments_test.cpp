// The arguments of the event commands, and the page's text for each that cannot be read.
#include <gtest/gtest.h>

#include "bridge/event_arguments.h"
#include "json_body.h"
#include "row_name.h"

namespace {

using namespace ormel::bridge;
using ormel::test_support::json_body;

// `body` is a whole invoke_body and not just JSON, so that a row can also pass raw bytes.
// `message` leaves out the prefix "invalid args ", which the test puts in front.
struct refusal_row {
    const char* name;
    invoke_body body;
    std::string message;
};

class listen_refusal_test : public testing::TestWithParam<refusal_row> {};

// The command's name is passed in beside the body because it becomes part of the message; the rows
// expect `listen` in it.
TEST_P(listen_refusal_test, names_the_argument_and_the_reason) {
    const auto read = read_listen_arguments(GetParam().body, "listen");
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().description, "invalid args " + GetParam().message);
}

// A valid target shared by the rows, so that a refusal comes from the argument the row is about.
const nlohmann::json any = {{"kind", "Any"}};

// Raw bytes and an array have no members, so both are reported as a missing `event`. A wrong type
// is named by its kind ("number"), but a number that does not fit is quoted: -1, 1.5 and
// 4294967296, which is 2^32 and one past the range.
INSTANTIATE_TEST_SUITE_P(
    rows, listen_refusal_test,
    testing::Values(
        refusal_row{"raw_bytes", binary{"x"}, "`event` for command `listen`: missing field `event`"},
        refusal_row{"not_an_object", json_body(nlohmann::json::array()),
                    "`event` for command `listen`: missing field `event`"},
        refusal_row{"event_not_a_string", json_body(nlohmann::json{{"event", 1}, {"target", any}, {"handler", 1}}),
                    "`event` for command `listen`: invalid type: number, expected a string"},
        refusal_row{"bad_target",
                    json_body(nlohmann::json{{"event", "e"}, {"target", {{"kind", "Nope"}}}, {"handler", 1}}),
                    "`target` for command `listen`: unknown variant `Nope`, expected one of `Any`, `AnyLabel`, "
                    "`App`, `Window`, `Webview`, `WebviewWindow`"},
        refusal_row{"no_handler", json_body(nlohmann::json{{"event", "e"}, {"target", any}}),
                    "`handler` for command `listen`: missing field `handler`"},
        refusal_row{"negative_handler", json_body(nlohmann::json{{"event", "e"}, {"target", any}, {"handler", -1}}),
                    "`handler` for command `listen`: invalid value: -1, expected a 32-bit unsigned integer"},
        refusal_row{"handler_past_32_bits",
                    json_body(nlohmann::json{{"event", "e"}, {"target", any}, {"handler", 4294967296}}),
                    "`handler` for command `listen`: invalid value: 4294967296, expected a 32-bit unsigned integer"},
        refusal_row{"fractional_handler", json_body(nlohmann::json{{"event", "e"}, {"target", any}, {"handler", 1.5}}),
                    "`handler` for command `listen`: invalid value: 1.5, expected a 32-bit unsigned integer"}),
    ormel::test_support::row_name);

TEST(event_arguments, are_read_with_their_defaults) {
    // Two edges at once: an empty event name is read without a fault, and 4294967295 is the
    // largest handler that fits.
    const auto listen =
        read_listen_arguments(json_body({{"event", ""}, {"target", any}, {"handler", 4294967295U}}), "listen");
    ASSERT_TRUE(listen.has_value()) << listen.error().description;
    EXPECT_EQ(listen->handler, 4294967295U);
    EXPECT_EQ(listen->event, "");

    // With the last argument false the target may be left out and becomes `any`. A missing payload
    // becomes the JSON text "null", not an empty string.
    const auto emit = read_emit_arguments(json_body({{"event", "e"}}), "emit", false);
    ASSERT_TRUE(emit.has_value());
    EXPECT_EQ(emit->payload, "null");
    EXPECT_EQ(emit->target.kind, target_kind::any);
    // The same arguments are refused when the last argument is true, which makes the target
    // required.
    EXPECT_FALSE(read_emit_arguments(json_body({{"event", "e"}}), "emit_to", true).has_value());

    // The page writes the member as eventId.
    const auto unlisten = read_unlisten_arguments(json_body({{"event", "e"}, {"eventId", 3}}), "unlisten");
    ASSERT_TRUE(unlisten.has_value());
    EXPECT_EQ(unlisten->event_id, 3U);
}

}  // namespace
