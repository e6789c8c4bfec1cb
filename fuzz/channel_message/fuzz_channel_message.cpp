// Fuzzes the message channel's reader and the answer scripts. The input's first line is the
// sender's address; the rest is the message text. A call that is read is answered in every form
// (its payload as JSON text, as raw bytes, as a failure value, and the message text itself as
// JSON text), and its payload is sent on a channel.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge/channel.h"
#include "bridge/channel_answer.h"
#include "bridge/channel_message.h"
#include "bridge/json_object.h"
#include "bridge/json_text.h"
#include "bridge/json_validation.h"
#include "url/utf8.h"

namespace {

using namespace ormel;

void check(bool condition) {
    if (!condition) std::abort();
}

void check_script(std::string_view script) {
    check(url::is_valid_utf8(script));
    check(script.starts_with("window.__SHELL_INTERNALS__.") || script.starts_with("console.error("));
}

// The key `text` carries, when one can be found, so that the reader gets past the key check.
std::string carried_key(std::string_view text) {
    const std::string padded = bridge::padded_copy(text);
    const auto members = bridge::read_json_object(padded);
    if (!members) return {};
    const bridge::json_member* key = members->find("__SHELL_INVOKE_KEY__");
    return key != nullptr ? key->string : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\n');
    const std::string_view sender = input.substr(0, end);
    const std::string_view text = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);

    // Another launch's key: the message is refused before any of it is built.
    const std::string other_key = "\x01 another launch";
    const auto refused = bridge::parse_channel_message(std::string(text), sender, other_key);
    check(!refused || refused->invoke_key == other_key);
    if (!refused) check(refused.error().fault != bridge::channel_message_fault::too_deep);

    const auto call = bridge::parse_channel_message(std::string(text), sender, carried_key(text));
    if (!call) {
        if (call.error().fault == bridge::channel_message_fault::unreadable_text) {
            check(call.error().script.starts_with("console.error(\"JSON error: "));
            check_script(call.error().script);
        } else if (call.error().fault == bridge::channel_message_fault::too_deep) {
            check_script(call.error().script);
        } else {
            check(call.error().script.empty());
        }
        return 0;
    }
    check(url::is_valid_utf8(call->caller.href()));
    const std::string& payload_text = std::get<bridge::json_payload>(call->body).text;
    check(nlohmann::json::accept(payload_text));
    for (const bridge::invoke_response& answer :
         {bridge::invoke_response(bridge::json_answer{payload_text}),
          bridge::invoke_response(bridge::json_answer{std::string(text)}),
          bridge::invoke_response(bridge::binary{std::string(text)}), bridge::failure(payload_text)}) {
        check_script(bridge::answer_script(call->callback, call->error, answer));
    }

    bridge::channel_data_queue queue;
    {
        bridge::channel stream(call->callback, queue, [](std::string script) { check_script(script); });
        stream.send(bridge::json_answer{payload_text});
        stream.send(bridge::binary{std::string(text)});
    }
    return 0;
}
