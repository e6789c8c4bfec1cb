// Fuzzes the message channel's reader and the answer scripts. The input's first line is the
// sender's address; the rest is the message text. A call that is read is answered in every form
// (its payload as JSON text, as raw bytes, as a failure value, and the message text itself as
// JSON text), and its payload is sent on a channel.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bridge/channel.h"
#include "bridge/channel_answer.h"
#include "bridge/channel_message.h"
#include "bridge/json_text.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\n');
    const std::string_view sender = input.substr(0, end);
    const std::string_view text = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);

    const auto call = bridge::parse_channel_message(text, sender);
    if (!call) {
        if (call.error().fault == bridge::channel_message_fault::unreadable_text) {
            check(call.error().script.starts_with("console.error(\"JSON error: "));
            check_script(call.error().script);
        } else {
            check(call.error().script.empty());
        }
        return 0;
    }
    check(url::is_valid_utf8(call->caller.href()));
    const nlohmann::json& payload = std::get<nlohmann::json>(call->body);
    const std::string payload_text = bridge::json_text(payload);
    for (const bridge::invoke_response& answer :
         {bridge::invoke_response(bridge::json_answer{payload_text}), bridge::invoke_response(bridge::json_answer{std::string(text)}),
          bridge::invoke_response(bridge::binary_answer{std::string(text)}),
          bridge::invoke_response(bridge::failure_answer{payload})}) {
        check_script(bridge::answer_script(call->callback, call->error, answer));
    }

    bridge::channel_data_queue queue;
    {
        bridge::channel stream(call->callback, queue, [](std::string script) { check_script(script); });
        stream.send(bridge::json_answer{payload_text});
        stream.send(bridge::binary_answer{std::string(text)});
    }
    return 0;
}
