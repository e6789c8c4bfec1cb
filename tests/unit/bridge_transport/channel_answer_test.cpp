// Answer scripts of the message channel, and the JSON.parse form of large JSON texts.

#include <gtest/gtest.h>

#include <string>

#include "bridge/channel_answer.h"
#include "bridge/js_literal.h"
#include "row_name.h"

namespace ormel::bridge {
namespace {

using ormel::test_support::row_name;

// Builds the expected callback script. `value` is spliced in as JavaScript source, so a caller who
// wants a string must pass its quotes too.
std::string run(std::uint32_t id, std::string_view value) {
    return "window.__SHELL_INTERNALS__.runCallback(" + std::to_string(id) + ", " + std::string(value) + ")";
}

/// A JSON array text of exactly `size` bytes: ["xxx…"].
std::string array_text(std::size_t size) { return "[\"" + std::string(size - 4, 'x') + "\"]"; }

// A response and the complete script expected for it, callback id included.
struct answer_row {
    const char* name;
    invoke_response response;
    std::string script;
};

using ormel::test_support::PrintTo;

class AnswerScript : public testing::TestWithParam<answer_row> {};

// Both ids are passed every time, 11 for success and 22 for failure, so the number in the script
// shows which side was chosen.
TEST_P(AnswerScript, CallsTheRightCallbackWithTheValue) {
    EXPECT_EQ(answer_script(11, 22, GetParam().response), GetParam().script);
}

// Bad UTF-8 has two outcomes: in a failure message the byte is replaced by U+FFFD, while in a JSON
// answer it turns the success into a failure sent to callback 22. The byte row gives its length
// explicitly because its last byte is NUL. The threshold counts the JSON text: 10240 bytes still
// go in plain, 10241 are wrapped in JSON.parse, and failures follow the same rule.
INSTANTIATE_TEST_SUITE_P(
    Forms, AnswerScript,
    testing::Values(
        answer_row{"json", json_answer{R"({"a":1})"}, run(11, R"({"a":1})")},
        answer_row{"json_scalar", json_answer{"null"}, run(11, "null")},
        answer_row{"bytes", binary{std::string("\x01\x02\xff\0", 4)}, run(11, "[1,2,255,0]")},
        answer_row{"no_bytes", binary{}, run(11, "[]")},
        answer_row{"failure_message", failure("Command x not found"), run(22, R"("Command x not found")")},
        answer_row{"failure_object", failure_answer{nlohmann::json{{"code", 1}}}, run(22, R"({"code":1})")},
        answer_row{"failure_with_bad_utf8", failure("a\xff"), run(22, "\"a\xef\xbf\xbd\"")},
        answer_row{"json_not_utf8_goes_to_the_error_callback", json_answer{"\"\xff\""},
                   run(22, R"("the answer's JSON text is not valid UTF-8")")},
        answer_row{"array_at_threshold_is_plain", json_answer{array_text(10240)}, run(11, array_text(10240))},
        answer_row{"array_past_threshold_is_parsed", json_answer{array_text(10241)},
                   run(11, "JSON.parse('" + array_text(10241) + "')")},
        answer_row{"failure_past_threshold_is_parsed", failure_answer{nlohmann::json::array({std::string(10240, 'y')})},
                   run(22, "JSON.parse('[\"" + std::string(10240, 'y') + "\"]')")}),
    row_name);

struct argument_row {
    const char* name;
    std::string json;
    bool parsed;  ///< written as JSON.parse('…') rather than as the text itself
};

class JsonArgument : public testing::TestWithParam<argument_row> {};

// The expected text is built with json_parse_expression itself, so this checks only the choice
// between the two forms. The escaping is checked by the tests further down.
TEST_P(JsonArgument, UsesTheParseFormOnlyForLargeArraysAndObjects) {
    const std::string& text = GetParam().json;
    EXPECT_EQ(json_argument(text), GetParam().parsed ? json_parse_expression(text) : text);
}

// Size alone does not decide: a string or number of 10241 bytes stays plain. The object rows
// subtract 8 for the bytes around the value, `{"k":"` and `"}`, so that the whole text has the
// size in the row's name.
INSTANTIATE_TEST_SUITE_P(
    Sizes, JsonArgument,
    testing::Values(argument_row{"object_10240", "{\"k\":\"" + std::string(10240 - 8, 'v') + "\"}", false},
                    argument_row{"object_10241", "{\"k\":\"" + std::string(10241 - 8, 'v') + "\"}", true},
                    argument_row{"array_10241", array_text(10241), true},
                    argument_row{"string_10241", "\"" + std::string(10239, 's') + "\"", false},
                    argument_row{"number_10241", std::string(10241, '7'), false},
                    argument_row{"small_array", "[1]", false}),
    row_name);

// The second argument is a limit that the finished expression must stay below. The 10241-byte
// array needs no escapes and gains 14 bytes of wrapping, so its form has 10255 bytes: a limit of
// 10256 allows it, and 10255 already gives the plain text.
TEST(JsonArgument, FallsBackToThePlainTextWhenTheParseFormWouldReachTheStringLimit) {
    const std::string text = array_text(10241);
    const std::size_t form = json_parse_expression(text).size();
    EXPECT_EQ(json_argument(text, form + 1), json_parse_expression(text));
    EXPECT_EQ(json_argument(text, form), text);
    EXPECT_EQ(json_argument(text, form - 1), text);
}

// The 10240 filler bytes push the text past the threshold, since a shorter one would be returned
// plain and nothing would be escaped.
TEST(JsonArgument, EscapesWhatWouldEndOrBreakTheLiteral) {
    // Backslash, apostrophe, line feed, carriage return, U+2028, U+2029, in that order.
    const std::string text = "[\"" + std::string(10240, 'p') + "\\\\ ' \n \r \xe2\x80\xa8 \xe2\x80\xa9\"]";
    // The two backslashes of the input become four, and each line break character becomes a
    // visible escape, because a raw line feed or carriage return would end the single-quoted
    // literal early.
    EXPECT_EQ(json_argument(text),
              "JSON.parse('[\"" + std::string(10240, 'p') + "\\\\\\\\ \\' \\n \\r \\u2028 \\u2029\"]')");
}

// U+2027 and U+202A are the direct neighbours of the two escaped separators and share their first
// two bytes, E2 80. An escape that looked only at those bytes would damage them.
TEST(JsonParseExpression, LeavesOtherMultiByteCharactersAlone) {
    EXPECT_EQ(json_parse_expression("[\"\xe2\x80\xa7\xe2\x80\xaa\xc3\xa9\"]"),
              "JSON.parse('[\"\xe2\x80\xa7\xe2\x80\xaa\xc3\xa9\"]')");
    // Called directly, the function wraps even the smallest text; the size threshold belongs to
    // json_argument.
    EXPECT_EQ(json_parse_expression("{}"), "JSON.parse('{}')");
}

// Bytes from 128 up are negative where char is signed, yet they must be written as 128 to 255.
TEST(ByteArrayText, WritesEveryByteValueInDecimal) {
    std::string all;
    // The counter is an int because an 8-bit one would wrap before reaching 256 and the loop would
    // not end.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const std::string text = byte_array_text(all);
    EXPECT_TRUE(text.starts_with("[0,1,2,")) << text.substr(0, 16);
    EXPECT_TRUE(text.ends_with(",254,255]"));
    // Parsing the text back proves that the middle, which the two checks above do not see, is
    // well-formed and has one element per byte.
    EXPECT_EQ(nlohmann::json::parse(text).size(), 256U);
}

}  // namespace
}  // namespace ormel::bridge
