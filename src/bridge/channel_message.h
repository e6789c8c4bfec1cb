#pragma once
// Reading a call that a page sent as text through the web view's "ipc" message channel.

#include <expected>
#include <string>
#include <string_view>

#include "bridge/invoke.h"

namespace ormel::bridge {

/// What to do with a message that is not a call to run.
enum class channel_message_fault {
    unreadable_text,    ///< evaluate `script` (a console error) in the sender's web view, and nothing else
    unreadable_sender,  ///< drop the message without a word
    wrong_key,          ///< the key is not this launch's: say so on standard error, and nothing else
    too_deep,           ///< evaluate `script`, which answers the call's error callback with the depth limit
};

struct channel_message_error {
    channel_message_fault fault = channel_message_fault::unreadable_text;
    /// For `unreadable_text`: console.error("JSON error: <reason>"), the text as a JSON string;
    /// for `too_deep`: the error callback's answer.
    std::string script;
};

/// Where a call came from, as the transport found it.
struct call_source {
    std::string webview_label;
    std::string window_label;
};

/// The call in `text`: a JSON object with `cmd` (string), `callback` and `error` (unsigned 32-bit
/// integers), `payload` (any value, the body), `__SHELL_INVOKE_KEY__` (string) and `options`
/// (absent, null or an object whose `headers`, if present, maps names to strings and whose
/// `customProtocolIpcBlocked`, if present, is a boolean). `sender_url`, the address of the
/// sending document, is the caller.
///
/// The members are found by reading the text once without building anything of it, and all but
/// the payload are checked; then the key is compared with `process_key`. Only a message with the
/// right key is checked in full, within the depth limit, and its payload taken as text. Text that
/// is not such an object gives a console error naming the reader's error or the offending member;
/// a payload nested past the limit gives the error callback's answer; a sender that is not an
/// absolute URL gives a silent drop. Never throws.
[[nodiscard]] std::expected<invoke_request, channel_message_error> parse_channel_message(std::string text,
                                                                                         std::string_view sender_url,
                                                                                         std::string_view process_key,
                                                                                         call_source source = {});

}  // namespace ormel::bridge
