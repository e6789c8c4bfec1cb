#pragma once
// The `ipc` scheme's side of a page call: reading a POST into an invoke request, and every
// response the scheme gives. Pure: the runtime finds the web view, dispatches and answers.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/invoke.h"
#include "host/host.h"
#include "support/error.h"
#include "url/url.h"

namespace ormel::bridge {

/// `response` with "Access-Control-Allow-Origin: *" and "Access-Control-Expose-Headers:
/// Shell-Response" added, so that the calling page may read it. Every `ipc` response passes here.
[[nodiscard]] host::scheme_response with_cors(host::scheme_response response);

/// The answer to a preflight OPTIONS request: 200, empty, "Access-Control-Allow-Headers: *".
[[nodiscard]] host::scheme_response options_response();

/// The answer to a method other than POST and OPTIONS: 405, text "only POST and OPTIONS are allowed".
[[nodiscard]] host::scheme_response method_not_allowed_response();

/// The answer to a POST whose web view is gone: 500, text "failed to acquire webview reference".
[[nodiscard]] host::scheme_response webview_gone_response();

/// The answer to a POST that `parse_ipc_request` refused: 500, `text` as a text/plain body.
[[nodiscard]] host::scheme_response request_failure_response(std::string_view text);

/// The answer to a call whose invoke key did not match: 403, text/plain, empty body, and no
/// "Shell-Response" header. It finishes the request so that nothing stays held; the page's
/// callbacks receive nothing they could read as an answer.
[[nodiscard]] host::scheme_response key_mismatch_response();

/// What the headers of an `ipc` POST say: everything of the call but its body, which is read
/// only once the key has matched.
struct ipc_head {
    std::string command;
    std::string media_type;  ///< the essence of "Content-Type"; application/octet-stream when absent
    std::uint32_t callback = 0;
    std::uint32_t error = 0;
    url::url caller;
    std::vector<host::http_header> headers;
    std::string invoke_key;
};

/// Reads the headers of a POST of the `ipc` scheme, checking in this order: the command (the
/// URL's path without its leading "/", percent-decoded, ill-formed UTF-8 replaced; never fails),
/// the media type of "Content-Type", the "Shell-Invoke-Key", "Origin" (an absolute URL: the
/// caller), "Shell-Callback" and "Shell-Error" headers, and last whether the media type is one a
/// body is read as (JSON or raw bytes). On the first check that fails, the text for
/// `request_failure_response`. Moves the headers out of `request`; never throws.
[[nodiscard]] std::expected<ipc_head, support::error> read_ipc_head(host::scheme_request& request);

/// The call that `head` (as `read_ipc_head` gave it) and its `body` make: raw bytes, or JSON (an empty body read as {})
/// checked within the depth limit. Otherwise the text for `request_failure_response`: the
/// reader's description or the depth limit's message.
/// `webview_label` and `window_label` name where the call came from. Never throws.
[[nodiscard]] std::expected<invoke_request, support::error> complete_ipc_request(ipc_head head, std::string body,
                                                                                 std::string webview_label,
                                                                                 std::string window_label);

/// The 200 answer for a command's response: "Shell-Response" "ok" with the JSON text or the raw
/// bytes, or "error" with the failure value's JSON text (ill-formed UTF-8 in it replaced by
/// U+FFFD, never an exception).
[[nodiscard]] host::scheme_response scheme_answer(invoke_response response);

}  // namespace ormel::bridge
