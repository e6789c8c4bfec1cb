// The message channel: a page's call as JSON text, and what happens to text that is not one.

#include <gtest/gtest.h>

#include <string>

#include "bridge/channel_message.h"
#include "row_name.h"

namespace ormel::bridge {
namespace {

using json = nlohmann::json;
using ormel::test_support::row_name;

// The path and query are there on purpose: the caller's address must keep them and not shrink to
// the origin.
constexpr std::string_view sender = "https://app.example/coach?week=3";
constexpr std::string_view key = "k3y.k3y-k3y:k3y+k3y=";

/// The message read as the transport reads it, with the key of `valid_message`.
auto parse(const std::string& text, std::string_view from = sender) { return parse_channel_message(text, from, key); }

// A message that reads without error, used as the base that other tests change in one place. The
// two callback ids are the ends of the unsigned 32-bit range, 4294967295 and 0, and `other` is an
// option the reader does not know and must ignore.
json valid_message() {
    return {{"cmd", "plugin:window|set_title"},
            {"callback", 4294967295U},
            {"error", 0},
            {"payload", {{"title", "Ormel"}}},
            {"options", {{"headers", {{"X-Trace", "7"}}}, {"customProtocolIpcBlocked", true}, {"other", 1}}},
            {"__SHELL_INVOKE_KEY__", key}};
}

// Takes the message out of a `console.error(...)` script. The argument is parsed as JSON and read
// as a string, so one that is badly quoted or of another kind throws and fails the test. A script
// of another shape is returned inside a text that cannot equal the expected message, which puts
// the script in the failure output.
std::string console_text(const channel_message_error& error) {
    const std::string prefix = "console.error(";
    if (!error.script.starts_with(prefix) || !error.script.ends_with(")"))
        return "not a console.error call: " + error.script;
    // Drops the prefix and the closing parenthesis: for `console.error("x")`, 18 characters with a
    // prefix of 14, it takes 3 characters from position 14, which is `"x"`.
    return json::parse(error.script.substr(prefix.size(), error.script.size() - prefix.size() - 1)).get<std::string>();
}

// The payload arrives as compact JSON text, not as a parsed value, and the sender's address comes
// back in full.
TEST(ChannelMessage, ReadsEveryMember) {
    const auto call = parse(valid_message().dump());
    ASSERT_TRUE(call.has_value()) << call.error().script;
    EXPECT_EQ(call->command, "plugin:window|set_title");
    EXPECT_EQ(call->callback, 4294967295U);
    EXPECT_EQ(call->error, 0U);
    EXPECT_EQ(call->body, invoke_body(json_payload{R"({"title":"Ormel"})"}));
    EXPECT_EQ(call->headers, (std::vector<host::http_header>{{"X-Trace", "7"}}));
    EXPECT_EQ(call->invoke_key, "k3y.k3y-k3y:k3y+k3y=");
    EXPECT_EQ(call->caller.href(), sender);
}

// Three ways to give no headers: no `options` member, a null one, and an object without `headers`.
// The assignments below put back the member that was erased first.
TEST(ChannelMessage, OptionsMayBeAbsentOrNullAndThenNoHeadersCome) {
    json message = valid_message();
    message.erase("options");
    const auto absent = parse(message.dump());
    ASSERT_TRUE(absent.has_value()) << absent.error().script;
    EXPECT_TRUE(absent->headers.empty());

    message["options"] = nullptr;
    const auto null = parse(message.dump());
    ASSERT_TRUE(null.has_value()) << null.error().script;
    EXPECT_TRUE(null->headers.empty());

    message["options"] = json::object();
    const auto empty = parse(message.dump());
    ASSERT_TRUE(empty.has_value()) << empty.error().script;
    EXPECT_TRUE(empty->headers.empty());
}

// The payload is the one required member whose kind is free. Null counts as present, unlike a
// payload that is left out, which is refused below. An array of small numbers stays JSON text and
// is not turned into bytes.
TEST(ChannelMessage, APayloadOfAnyKindIsTheBody) {
    for (const json& payload : {json(nullptr), json::array({1, 2, 255}), json("text"), json(1.5)}) {
        json message = valid_message();
        message["payload"] = payload;
        const auto call = parse(message.dump());
        ASSERT_TRUE(call.has_value()) << call.error().script;
        EXPECT_EQ(call->body, invoke_body(json_payload{payload.dump()}));
    }
}

// One way to spoil the valid message. `change` edits the message in place and may also replace it
// entirely, as the first row does.
struct malformed_row {
    const char* name;
    std::function<void(json&)> change;
    std::string reason;  ///< the text after "JSON error: "
};

using ormel::test_support::PrintTo;

class ChannelMessageMalformed : public testing::TestWithParam<malformed_row> {};

// The message starts valid and the sender is readable, so the reported reason can only come from
// the row's single change.
TEST_P(ChannelMessageMalformed, AnswersWithAConsoleErrorNamingTheMember) {
    json message = valid_message();
    GetParam().change(message);
    const auto call = parse(message.dump());
    ASSERT_FALSE(call.has_value());
    EXPECT_EQ(call.error().fault, channel_message_fault::unreadable_text);
    EXPECT_EQ(console_text(call.error()), "JSON error: " + GetParam().reason);
}

// Returns a change that writes `value` at a JSON pointer. A last member that does not exist yet is
// created, so `/options/headers/X-A` adds a second header beside `X-Trace`. The value is copied
// into the lambda, but the pointer text is not, so pass a string literal, which outlives the
// registered rows.
auto set(const char* pointer, json value) {
    return [=](json& m) { m[json::json_pointer(pointer)] = value; };
}
// Returns a change that removes a top-level member. The name is a plain key here, not a JSON
// pointer, and must also be a literal.
auto erase(const char* name) {
    return [=](json& m) { m.erase(name); };
}

// Missing members and members of the wrong kind have different texts, and a null `error` counts as
// the wrong kind. The value 4294967296 is one above the largest id and must be refused, not
// wrapped to 0. Nested members are named by their dotted path, down to the single header.
INSTANTIATE_TEST_SUITE_P(
    Members, ChannelMessageMalformed,
    testing::Values(
        malformed_row{"not_an_object", [](json& m) { m = json::array(); }, "the message must be a JSON object"},
        malformed_row{"cmd_missing", erase("cmd"), "missing member `cmd`"},
        malformed_row{"cmd_number", set("/cmd", 5), "member `cmd` must be a string"},
        malformed_row{"callback_missing", erase("callback"), "missing member `callback`"},
        malformed_row{"callback_string", set("/callback", "5"), "member `callback` must be an unsigned 32-bit integer"},
        malformed_row{"callback_negative", set("/callback", -1),
                      "member `callback` must be an unsigned 32-bit integer"},
        malformed_row{"callback_fraction", set("/callback", 1.5),
                      "member `callback` must be an unsigned 32-bit integer"},
        malformed_row{"callback_overflow", set("/callback", 4294967296U),
                      "member `callback` must be an unsigned 32-bit integer"},
        malformed_row{"error_null", set("/error", nullptr), "member `error` must be an unsigned 32-bit integer"},
        malformed_row{"payload_missing", erase("payload"), "missing member `payload`"},
        malformed_row{"options_array", set("/options", json::array()), "member `options` must be an object"},
        malformed_row{"headers_string", set("/options/headers", "X-A: 1"),
                      "member `options.headers` must be an object"},
        malformed_row{"header_value_number", set("/options/headers/X-A", 1),
                      "member `options.headers.X-A` must be a string"},
        malformed_row{"blocked_string", set("/options/customProtocolIpcBlocked", "true"),
                      "member `options.customProtocolIpcBlocked` must be a boolean"},
        malformed_row{"key_missing", erase("__SHELL_INVOKE_KEY__"), "missing member `__SHELL_INVOKE_KEY__`"},
        malformed_row{"key_number", set("/__SHELL_INVOKE_KEY__", 20),
                      "member `__SHELL_INVOKE_KEY__` must be a string"}),
    row_name);

// The single quotes make this invalid JSON. The expected wording is the parser's own, so replacing
// the parser means changing this text too.
TEST(ChannelMessage, TextThatIsNotJsonGivesTheParsersErrorAsAJsonString) {
    const auto call = parse(R"({"cmd": 'x'})");
    ASSERT_FALSE(call.has_value());
    EXPECT_EQ(call.error().fault, channel_message_fault::unreadable_text);
    const std::string text = console_text(call.error());
    EXPECT_EQ(text,
              "JSON error: The JSON document has an improper structure: missing or superfluous commas, "
              "braces, missing keys, etc.");
}

// The byte FF cannot occur in UTF-8. The report must not copy it into the script, and it names the
// encoding as the cause rather than the structure.
TEST(ChannelMessage, QuotesAndBadBytesInTheErrorStayInsideTheJsonString) {
    const auto call = parse("{\"cmd\": \"\xff\"}");
    ASSERT_FALSE(call.has_value());
    const std::string text = console_text(call.error());  // parses: the script's argument is a JSON string
    EXPECT_EQ(text, "JSON error: The input is not valid UTF-8");
}

// With no readable sender the message is dropped without a script, so there is nothing to run in
// the page. A lone path such as `/coach` fails because there is no base address to resolve it
// against.
TEST(ChannelMessage, ASenderThatIsNotAnAddressDropsTheMessage) {
    for (const std::string_view bad : {"", "/coach", "not a url"}) {
        const auto call = parse(valid_message().dump(), bad);
        ASSERT_FALSE(call.has_value()) << bad;
        EXPECT_EQ(call.error().fault, channel_message_fault::unreadable_sender);
        EXPECT_TRUE(call.error().script.empty());
    }
}

// Both the text and the sender are bad here. The text fault wins, which fixes the order of the
// checks: reading the sender first would drop the message silently.
TEST(ChannelMessage, UnreadableTextIsReportedEvenFromAnUnreadableSender) {
    const auto call = parse("{", "not a url");
    ASSERT_FALSE(call.has_value());
    EXPECT_EQ(call.error().fault, channel_message_fault::unreadable_text);
}

}  // namespace
}  // namespace ormel::bridge
