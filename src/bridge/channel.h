#pragma once
// Channels: a page callback that receives a stream of messages from a command, each with its
// index, then an end mark. Small messages travel inside the delivering script; large ones wait
// in the shared data queue until the page fetches them with the channel-fetch command.

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include <nlohmann/json.hpp>

#include "bridge/invoke.h"
#include "support/error.h"

namespace ormel::bridge {

/// The prefix of a channel written as a command argument: "__CHANNEL__:" + callback id.
inline constexpr std::string_view channel_prefix = "__CHANNEL__:";

/// Raw messages shorter than this, and JSON messages at most `direct_json_limit` bytes long, are
/// delivered inside the script; larger ones are fetched.
inline constexpr std::size_t direct_bytes_limit = 1024;
inline constexpr std::size_t direct_json_limit = 8191;

/// The header of a channel-fetch call that names the queued data.
inline constexpr std::string_view channel_id_header = "Shell-Channel-Id";

/// One message of a channel: JSON text or raw bytes.
using channel_body = std::variant<json_answer, binary>;

/// The callback id in `text` = "__CHANNEL__:<id>", or why it is not one: "invalid channel string"
/// without the prefix, "invalid channel ID" when the rest is not an unsigned 32-bit decimal.
[[nodiscard]] std::expected<std::uint32_t, support::error> parse_channel_string(std::string_view text);

/// The callback id of a command argument that must be a channel; otherwise the command's failure
/// text "invalid channel value `<value>`, expected a string in the `__CHANNEL__:ID` format", where
/// the value is the string itself, or the JSON text of a value that is not a string.
[[nodiscard]] std::expected<std::uint32_t, support::error> parse_channel_argument(const nlohmann::json& argument);

/// The bodies waiting to be fetched, shared by every channel of the application. Thread-safe.
class channel_data_queue {
public:
    /// Stores `body` under an id no other waiting body has, and returns the id.
    std::uint32_t put(channel_body body);

    /// Removes and returns the body stored under `id`; nothing when there is none.
    [[nodiscard]] std::optional<channel_body> take(std::uint32_t id);

private:
    std::mutex m_mutex;
    std::unordered_map<std::uint32_t, channel_body> m_bodies;
    std::uint32_t m_next_id = 0;
};

/// The program's side of one channel. Messages carry indexes 0, 1, 2… in the order they were taken,
/// even when sent from several threads; the end mark carries the next index and is sent once,
/// by close() or else by the destructor.
class channel {
public:
    /// `evaluate` runs a script in the page that owns the callback; it is called on the sending
    /// thread, and must post to the main loop itself if it has to.
    channel(std::uint32_t callback, channel_data_queue& queue, std::function<void(std::string)> evaluate);
    ~channel();
    channel(const channel&) = delete;
    channel& operator=(const channel&) = delete;

    /// The callback id the channel delivers to.
    [[nodiscard]] std::uint32_t id() const { return m_callback; }

    /// Delivers `body` as the next message: directly when small, else queued and fetched by the
    /// page. Once the channel is closed nothing is sent and false is returned.
    bool send(channel_body body);

    /// Sends the end mark, once; later calls do nothing. Call it when no send() is under way, so
    /// that the end mark comes after every message.
    void close();

private:
    std::uint32_t m_callback;
    channel_data_queue& m_queue;
    std::function<void(std::string)> m_evaluate;
    std::atomic<std::uint32_t> m_next_index{0};
    std::atomic<bool> m_closed{false};
};

/// The script that delivers message `index` of a channel: the direct form for raw bytes shorter
/// than `direct_bytes_limit` and JSON of at most `direct_json_limit` bytes; otherwise the body
/// goes into `queue` and the script fetches it with the channel-fetch command.
[[nodiscard]] std::string channel_message_script(std::uint32_t callback, std::uint32_t index, channel_body body,
                                                 channel_data_queue& queue);

/// The script that tells the page a channel has ended after `index` messages.
[[nodiscard]] std::string channel_end_script(std::uint32_t callback, std::uint32_t index);

/// The channel-fetch command: the body queued under the call's "Shell-Channel-Id" header, taken
/// out of the queue; "missing channel id header" when the header is absent or not an unsigned
/// 32-bit decimal, "data not found" when nothing (or nothing any more) waits under that id.
[[nodiscard]] invoke_response fetch_channel_data(channel_data_queue& queue, const invoke_request& request);

}  // namespace ormel::bridge
