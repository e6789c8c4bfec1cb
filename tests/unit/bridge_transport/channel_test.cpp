// Channels: delivery forms and their boundaries, indexes, the end mark, the data queue and the
// channel-fetch command, and channel arguments.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bridge/channel.h"
#include "row_name.h"

namespace ormel::bridge {
namespace {

using ormel::test_support::row_name;

// The start of a script for callback 9, left open after the comma; each expectation appends the
// argument and the closing parenthesis.
constexpr std::string_view runner = "window.__SHELL_INTERNALS__.runCallback(9, ";

/// A channel with callback 9 whose scripts are recorded.
class ChannelTest : public testing::Test {
protected:
    // The queue and the script list must be declared before the channel. Members are destroyed in
    // reverse order, and the channel still hands over its end script while it is destroyed, so the
    // list has to outlive it.
    channel_data_queue queue;
    std::vector<std::string> scripts;
    // Held in an optional so that a test can destroy the channel early with reset() and look at
    // what it sent.
    std::optional<channel> stream{std::in_place, 9, queue, [this](std::string s) { scripts.push_back(std::move(s)); }};
};

// The script for a message that is too large to travel inline. `data_id` names the body waiting in
// the queue, while `index` is the message's place in the channel; the two are counted separately.
std::string fetch_script(std::uint32_t data_id, std::uint32_t index) {
    return "window.__SHELL_INTERNALS__.invoke(\"plugin:__SHELL_CHANNEL__|fetch\", null, "
           "{\"headers\":{\"Shell-Channel-Id\":\"" +
           std::to_string(data_id) + "\"}}).then((response) => window.__SHELL_INTERNALS__.runCallback(9, " +
           "{ message: response, index: " + std::to_string(index) + " })).catch((error) => console.error(error))";
}

// A fetch command as the page would send it. The headers are what the tests vary, because the
// body's id travels there and the JSON body is just null.
invoke_request fetch_call(std::vector<host::http_header> headers) {
    return invoke_request{.command = std::string(channel_fetch_command),
                          .caller = *url::url::parse("https://app.example"),
                          .body = json_payload{"null"},
                          .headers = std::move(headers),
                          .invoke_key = {}};
}

// JSON goes in as source text, and bytes are rebuilt in the page as an ArrayBuffer. An empty body
// is still a message and uses up an index.
TEST_F(ChannelTest, SmallMessagesTravelInsideTheScriptWithGrowingIndexes) {
    stream->send(json_answer{R"({"a":1})"});
    stream->send(binary{std::string("\x01\xff", 2)});
    stream->send(binary{});
    ASSERT_EQ(scripts.size(), 3U);
    EXPECT_EQ(scripts[0], std::string(runner) + R"({ message: {"a":1}, index: 0 }))");
    EXPECT_EQ(scripts[1], std::string(runner) + "{ message: new Uint8Array([1,255]).buffer, index: 1 })");
    EXPECT_EQ(scripts[2], std::string(runner) + "{ message: new Uint8Array([]).buffer, index: 2 })");
}

// A body at the edge of a size limit; `direct` means that it travels inside the script and not
// through the queue.
struct size_row {
    const char* name;
    channel_body body;
    bool direct;
};

using ormel::test_support::PrintTo;

// Takes its parameter through WithParamInterface because ChannelTest already derives from
// testing::Test, and TestWithParam would bring in that base a second time.
class ChannelBoundary : public ChannelTest, public testing::WithParamInterface<size_row> {};

TEST_P(ChannelBoundary, LargeMessagesAreQueuedAndFetched) {
    stream->send(GetParam().body);
    ASSERT_EQ(scripts.size(), 1U);
    if (GetParam().direct) {
        EXPECT_TRUE(scripts[0].starts_with(runner)) << scripts[0].substr(0, 80);
        // Nothing may be left in the queue for a message that was sent directly, since no page
        // would ever fetch it.
        EXPECT_FALSE(queue.take(0).has_value());
    } else {
        EXPECT_EQ(scripts[0], fetch_script(0, 0));
        EXPECT_EQ(queue.take(0), GetParam().body);
    }
}

// The two quotes count towards the size, so the text has exactly `size` bytes; `size` must be at
// least 2.
std::string json_of_size(std::size_t size) { return "\"" + std::string(size - 2, 'j') + "\""; }

// Bytes are queued from 1024 and JSON from 8192. The byte limit counts the raw body, not its
// decimal text: 1023 bytes of `b`, written as 98 each, take about 3000 characters and still go
// directly.
INSTANTIATE_TEST_SUITE_P(Sizes, ChannelBoundary,
                         testing::Values(size_row{"bytes_1023", binary{std::string(1023, 'b')}, true},
                                         size_row{"bytes_1024", binary{std::string(1024, 'b')}, false},
                                         size_row{"json_8191", json_answer{json_of_size(8191)}, true},
                                         size_row{"json_8192", json_answer{json_of_size(8192)}, false}),
                         row_name);

// The messages use indexes 0 and 1, so the end mark gets 2. The second close, the refused send and
// the destruction add no script, which keeps the total at three.
TEST_F(ChannelTest, EndsOnceWithTheNextIndexWhenClosedOrDestroyed) {
    stream->send(json_answer{"1"});
    stream->send(json_answer{"2"});
    stream->close();
    stream->close();
    EXPECT_FALSE(stream->send(json_answer{"3"}));
    stream.reset();
    ASSERT_EQ(scripts.size(), 3U);
    EXPECT_EQ(scripts[2], std::string(runner) + "{ end: true, index: 2 })");
}

// Destruction alone must send the end mark, even when no message came before it; it then has index
// 0.
TEST_F(ChannelTest, EndsWhenDestroyedWithoutClose) {
    stream.reset();
    EXPECT_EQ(scripts, std::vector<std::string>{std::string(runner) + "{ end: true, index: 0 })"});
}

// Four threads send 50 messages each, which gives indexes 0 to 199, and the end mark makes 201
// scripts.
TEST(Channel, IndexesStayDistinctAcrossThreads) {
    channel_data_queue queue;
    std::mutex mutex;
    // Scripts can arrive in any order between threads, so they are looked up by content. A
    // multiset keeps duplicates, and an index given out twice would show as a count of 2.
    std::multiset<std::string> scripts;
    {
        channel stream(1, queue, [&](std::string s) {
            const std::lock_guard lock(mutex);
            scripts.insert(std::move(s));
        });
        // Declared after the channel so that it is destroyed first: the jthreads join there, and
        // only then does the channel send its end mark. In the other order threads could use a
        // destroyed channel.
        std::vector<std::jthread> senders;
        for (int t = 0; t < 4; ++t) {
            senders.emplace_back([&] {
                for (int i = 0; i < 50; ++i) stream.send(json_answer{"0"});
            });
        }
    }
    ASSERT_EQ(scripts.size(), 201U);
    for (int index = 0; index < 200; ++index) {
        EXPECT_EQ(scripts.count("window.__SHELL_INTERNALS__.runCallback(1, { message: 0, index: " +
                                std::to_string(index) + " })"),
                  1U)
            << index;
    }
    EXPECT_EQ(scripts.count("window.__SHELL_INTERNALS__.runCallback(1, { end: true, index: 200 })"), 1U);
}

// ---- The data queue and the fetch command -----------------------------------------------------

TEST_F(ChannelTest, AQueuedBodyIsFetchedOnceThroughItsHeader) {
    // Both bodies are over their limits, 2000 bytes and 9002 characters of JSON, so each is queued
    // under its own id.
    stream->send(binary{std::string(2000, 'x')});
    stream->send(json_answer{"[" + std::string(9000, '1') + "]"});
    ASSERT_EQ(scripts.size(), 2U);
    EXPECT_EQ(scripts[0], fetch_script(0, 0));
    EXPECT_EQ(scripts[1], fetch_script(1, 1));

    // Fetched in the opposite order and with a lower-case header name: bodies are found by id, and
    // the header name is matched without regard to case.
    EXPECT_EQ(fetch_channel_data(queue, fetch_call({{"shell-channel-id", "1"}})),
              invoke_response(json_answer{"[" + std::string(9000, '1') + "]"}));
    EXPECT_EQ(fetch_channel_data(queue, fetch_call({{"Shell-Channel-Id", "0"}})),
              invoke_response(binary{std::string(2000, 'x')}));
    // The first fetch removed the body, so the same id now finds nothing.
    EXPECT_EQ(fetch_channel_data(queue, fetch_call({{"Shell-Channel-Id", "0"}})), failure("data not found"));
}

struct fetch_row {
    const char* name;
    std::vector<host::http_header> headers;
    std::string refusal;
};

class ChannelFetchRefusal : public testing::TestWithParam<fetch_row> {};

// One body is waiting in the queue, so no row is refused merely because the queue is empty.
TEST_P(ChannelFetchRefusal, RejectsWithItsText) {
    channel_data_queue queue;
    static_cast<void>(queue.put(json_answer{"1"}));
    EXPECT_EQ(fetch_channel_data(queue, fetch_call(GetParam().headers)), failure(GetParam().refusal));
}

// An id that is not a plain unsigned 32-bit number gets the same answer as no header at all. Only
// a readable id without a body is reported as not found.
INSTANTIATE_TEST_SUITE_P(
    Headers, ChannelFetchRefusal,
    testing::Values(fetch_row{"no_header", {}, "missing channel id header"},
                    fetch_row{"not_a_number", {{"Shell-Channel-Id", "zero"}}, "missing channel id header"},
                    fetch_row{"negative", {{"Shell-Channel-Id", "-1"}}, "missing channel id header"},
                    fetch_row{"overflow", {{"Shell-Channel-Id", "4294967296"}}, "missing channel id header"},
                    fetch_row{"unknown_id", {{"Shell-Channel-Id", "7"}}, "data not found"}),
    row_name);

// The second body is taken first, which shows that bodies are not handed out in queue order.
TEST(ChannelDataQueue, GivesEveryWaitingBodyItsOwnId) {
    channel_data_queue queue;
    const std::uint32_t first = queue.put(json_answer{"1"});
    const std::uint32_t second = queue.put(json_answer{"2"});
    EXPECT_NE(first, second);
    EXPECT_EQ(queue.take(second), channel_body(json_answer{"2"}));
    EXPECT_EQ(queue.take(first), channel_body(json_answer{"1"}));
    EXPECT_EQ(queue.take(first), std::nullopt);
}

// ---- Channel arguments ------------------------------------------------------------------------

struct argument_row {
    const char* name;
    nlohmann::json argument;
    // Either the parsed id or the exact error, so that one comparison covers both outcomes.
    std::expected<std::uint32_t, ormel::support::error> id;
};

class ChannelArgument : public testing::TestWithParam<argument_row> {};

TEST_P(ChannelArgument, AcceptsOnlyThePrefixedDecimalId) {
    EXPECT_EQ(parse_channel_argument(GetParam().argument), GetParam().id);
}

// The error quotes the refused argument. One that is not a string appears as its JSON text, so the
// number 42 and the string "42" give the same message.
std::unexpected<ormel::support::error> refused(std::string_view value) {
    return std::unexpected(ormel::support::error{"invalid channel value `" + std::string(value) +
                                                 "`, expected a string in the `__CHANNEL__:ID` format"});
}

// The whole rest after the prefix must be the id: `4x` is refused, not read as 4. The prefix is
// matched by case, and 4294967295 is the largest id accepted.
INSTANTIATE_TEST_SUITE_P(
    Values, ChannelArgument,
    testing::Values(argument_row{"id", "__CHANNEL__:42", 42U},
                    argument_row{"largest_id", "__CHANNEL__:4294967295", 4294967295U},
                    argument_row{"no_prefix", "42", refused("42")}, argument_row{"short", "__CHAN", refused("__CHAN")},
                    argument_row{"prefix_only", "__CHANNEL__:", refused("__CHANNEL__:")},
                    argument_row{"bad_id", "__CHANNEL__:4x", refused("__CHANNEL__:4x")},
                    argument_row{"overflow", "__CHANNEL__:4294967296", refused("__CHANNEL__:4294967296")},
                    argument_row{"lower_case_prefix", "__channel__:1", refused("__channel__:1")},
                    argument_row{"number", 42, refused("42")},
                    argument_row{"object", nlohmann::json{{"id", 1}}, refused(R"({"id":1})")}),
    row_name);

// The prefix is checked before the id. Text that is too short or starts otherwise is an invalid
// string; once the prefix fits, a sign or an empty rest is an invalid ID.
TEST(ChannelString, SaysWhichPartIsWrong) {
    EXPECT_EQ(parse_channel_string("__CHANNEL__:7"), 7U);
    EXPECT_EQ(parse_channel_string("__CHANNEL_"), std::unexpected(ormel::support::error{"invalid channel string"}));
    EXPECT_EQ(parse_channel_string("channel:7"), std::unexpected(ormel::support::error{"invalid channel string"}));
    EXPECT_EQ(parse_channel_string("__CHANNEL__:-7"), std::unexpected(ormel::support::error{"invalid channel ID"}));
    EXPECT_EQ(parse_channel_string("__CHANNEL__:"), std::unexpected(ormel::support::error{"invalid channel ID"}));
}

}  // namespace
}  // namespace ormel::bridge
