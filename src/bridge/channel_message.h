#pragma once
// Reading a call that a page sent as text through the web view's "ipc" message channel.

#include <expected>
#include <string>
#include <string_view>

#include "bridge/invoke.h"

namespace ormel::bridge {

/// What to do with a message that is not a call.
enum class channel_message_fault {
    unreadable_text,    ///< evaluate `script` in the sender's web view, and nothing else
    unreadable_sender,  ///< drop the message without a word
};

struct channel_message_error {
    channel_message_fault fault = channel_message_fault::unreadable_text;
    /// For `unreadable_text`: console.error("JSON error: <reason>"), the text as a JSON string.
    std::string script;
};

/// The call in `text`: a JSON object with `cmd` (string), `callback` and `error` (unsigned 32-bit
/// integers), `payload` (any value, the body), `__SHELL_INVOKE_KEY__` (string) and `options`
/// (absent, null or an object whose `headers`, if present, maps names to strings and whose
/// `customProtocolIpcBlocked`, if present, is a boolean). `sender_url`, the address of the
/// sending document, is the caller. Text that is not such an object gives a console error
/// naming the parser's error or the offending member; a sender that is not an absolute URL
/// gives a silent drop. Never throws.
[[nodiscard]] std::expected<invoke_request, channel_message_error> parse_channel_message(std::string_view text,
                                                                                       std::string_view sender_url);

}  // namespace ormel::bridge
