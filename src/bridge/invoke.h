#pragma once
// One page call as the program sees it, whichever transport carried it, and the command's answer.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/host.h"
#include "url/url.h"

namespace ormel::bridge {

/// The command through which a page fetches a large channel message the program has queued.
inline constexpr std::string_view channel_fetch_command = "plugin:__SHELL_CHANNEL__|fetch";

/// Raw bytes of a call's arguments or of a successful answer, as they crossed the border.
struct binary {
    std::string bytes;
    friend bool operator==(const binary&, const binary&) = default;
};

/// A call's arguments as JSON text that has been checked (it is one JSON value, within the depth
/// limit) and is carried on as it came. Its buffer has `json_padding` bytes past the text, so that
/// it can be read where it lies.
struct json_payload {
    std::string text;
    friend bool operator==(const json_payload&, const json_payload&) = default;
};

/// A call's arguments: checked JSON text, or raw bytes.
using invoke_body = std::variant<json_payload, binary>;

/// One page call, checked and parsed, before its key is compared and its command authorized.
struct invoke_request {
    std::string command;         ///< the command key, e.g. "plugin:window|set_title"
    std::uint32_t callback = 0;  ///< the page's success callback id
    std::uint32_t error = 0;     ///< the page's error callback id
    url::url caller;             ///< the calling document's address or origin
    invoke_body body;
    std::vector<host::http_header> headers;  ///< the request's headers, or the message's options.headers
    std::string invoke_key;                  ///< as received; compared by the transport
    std::string webview_label = {};          ///< the web view that made the call
    std::string window_label = {};           ///< the window that holds it, as the transport found it

    /// The value of the first header called `name` (ASCII case ignored), or null.
    [[nodiscard]] const std::string* header(std::string_view name) const { return host::find_header(headers, name); }
};

/// A successful answer whose body is JSON text.
struct json_answer {
    std::string text;
    friend bool operator==(const json_answer&, const json_answer&) = default;
};

/// A refusal or a failed command; `value` is usually a string holding a plain message.
struct failure_answer {
    nlohmann::json value;
    friend bool operator==(const failure_answer&, const failure_answer&) = default;
};

/// What a command answers to one call.
using invoke_response = std::variant<json_answer, binary, failure_answer>;

/// A failure answer carrying `message` as a JSON string.
[[nodiscard]] inline invoke_response failure(std::string message) {
    return failure_answer{nlohmann::json(std::move(message))};
}

/// Answers one call. Call it at most once, from any thread; the transport delivers the answer on
/// the main thread. Dropped unanswered, it leaves the page's promise pending.
using invoke_responder = std::move_only_function<void(invoke_response)>;

/// Authorizes and runs one call whose invoke key has matched; called on the main thread.
using dispatcher = std::function<void(invoke_request, invoke_responder)>;

}  // namespace ormel::bridge
