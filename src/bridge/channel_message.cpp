#include "bridge/channel_message.h"

#include <limits>
#include <utility>
#include <vector>

#include "bridge/channel_answer.h"
#include "bridge/invoke_key_check.h"
#include "bridge/json_object.h"
#include "bridge/json_text.h"
#include "bridge/json_validation.h"

namespace ormel::bridge {
namespace {

constexpr std::string_view key_member = "__SHELL_INVOKE_KEY__";

std::unexpected<channel_message_error> console_error(std::string_view reason) {
    return std::unexpected(
        channel_message_error{channel_message_fault::unreadable_text,
                              "console.error(" + json_text("JSON error: " + std::string(reason)) + ")"});
}

std::string wrong_member(std::string_view name, std::string_view expected) {
    return "member `" + std::string(name) + "` must be " + std::string(expected);
}

std::expected<const json_member*, std::string> member(const json_object& object, std::string_view name, json_kind kind,
                                                      std::string_view expected) {
    const json_member* found = object.find(name);
    if (found == nullptr) return std::unexpected("missing member `" + std::string(name) + "`");
    if (found->kind != kind) return std::unexpected(wrong_member(name, expected));
    return found;
}

std::expected<std::string, std::string> string_member(const json_object& object, std::string_view name) {
    const auto value = member(object, name, json_kind::string, "a string");
    if (!value) return std::unexpected(value.error());
    return (*value)->string;
}

std::expected<std::uint32_t, std::string> id_member(const json_object& object, std::string_view name) {
    constexpr std::string_view expected = "an unsigned 32-bit integer";
    const auto value = member(object, name, json_kind::number, expected);
    if (!value) return std::unexpected(value.error());
    const auto& number = (*value)->unsigned_value;
    if (!number || *number > std::numeric_limits<std::uint32_t>::max()) {
        return std::unexpected(wrong_member(name, expected));
    }
    return static_cast<std::uint32_t>(*number);
}

std::expected<std::vector<host::http_header>, std::string> options_headers(const json_object& message) {
    const json_member* found = message.find("options");
    if (found == nullptr || found->kind == json_kind::null) return std::vector<host::http_header>{};
    if (found->kind != json_kind::object) return std::unexpected(wrong_member("options", "an object"));
    auto options = read_json_object(found->text);
    if (!options) return std::unexpected(std::move(options.error().text));
    if (const json_member* blocked = options->find("customProtocolIpcBlocked");
        blocked != nullptr && blocked->kind != json_kind::boolean) {
        return std::unexpected(wrong_member("options.customProtocolIpcBlocked", "a boolean"));
    }
    std::vector<host::http_header> headers;
    const json_member* given = options->find("headers");
    if (given == nullptr) return headers;
    if (given->kind != json_kind::object) return std::unexpected(wrong_member("options.headers", "an object"));
    auto named = read_json_object(given->text);
    if (!named) return std::unexpected(std::move(named.error().text));
    for (json_member& header : named->members) {
        if (header.kind != json_kind::string) {
            return std::unexpected(wrong_member("options.headers." + header.name, "a string"));
        }
        headers.push_back({std::move(header.name), std::move(header.string)});
    }
    return headers;
}

// Why `text` cannot be read as a message: what the full check says of it, else `fallback`.
std::string unreadable_reason(std::string_view text, std::string fallback) {
    if (auto checked = check_json(text, max_json_depth + 1); !checked) return std::move(checked.error().text);
    return fallback;
}

}  // namespace

std::expected<invoke_request, channel_message_error> parse_channel_message(std::string text,
                                                                           std::string_view sender_url,
                                                                           std::string_view process_key,
                                                                           call_source source) {
    pad_for_json(text);
    // The members are found without building any of their values: a message with a key that is
    // not this launch's costs one reading of its text, however large or deep its payload.
    auto read = read_json_object(text);
    if (!read) {
        if (read.error().not_an_object) {
            return console_error(unreadable_reason(text, "the message must be a JSON object"));
        }
        return console_error(unreadable_reason(text, std::move(read.error().text)));
    }
    const json_object& message = *read;
    // Every member but the payload is read from what the reading found: none of the payload's
    // text is read before the key has matched.
    auto command = string_member(message, "cmd");
    if (!command) return console_error(command.error());
    const auto callback = id_member(message, "callback");
    if (!callback) return console_error(callback.error());
    const auto error = id_member(message, "error");
    if (!error) return console_error(error.error());
    const json_member* payload = message.find("payload");
    if (payload == nullptr) return console_error("missing member `payload`");
    auto headers = options_headers(message);
    if (!headers) return console_error(headers.error());
    auto key = string_member(message, key_member);
    if (!key) return console_error(key.error());
    if (!invoke_key_matches(*key, process_key)) {
        return std::unexpected(channel_message_error{channel_message_fault::wrong_key, {}});
    }

    // The message holds the payload one level down.
    if (auto checked = check_json(text, max_json_depth + 1); !checked) {
        if (checked.error().kind == json_fault_kind::too_deep) {
            return std::unexpected(channel_message_error{channel_message_fault::too_deep,
                                                         answer_script(*callback, *error, failure(too_deep_text()))});
        }
        return console_error(checked.error().text);
    }

    auto caller = url::url::parse(sender_url);
    if (!caller) return std::unexpected(channel_message_error{channel_message_fault::unreadable_sender, {}});
    return invoke_request{.command = std::move(*command),
                          .callback = *callback,
                          .error = *error,
                          .caller = std::move(*caller),
                          .body = json_payload{padded_copy(payload->text)},
                          .headers = std::move(*headers),
                          .invoke_key = std::move(*key),
                          .webview_label = std::move(source.webview_label),
                          .window_label = std::move(source.window_label)};
}

}  // namespace ormel::bridge
