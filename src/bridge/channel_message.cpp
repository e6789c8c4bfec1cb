/*
 * Turns the text of one page message into an invoke_request, or into the fault that tells the
 * caller how to react. read_fields parses the JSON and checks its members one after another,
 * stopping at the first that is missing or of the wrong kind, so a message with several mistakes
 * reports just one. The reason travels up as a plain string until parse_channel_message wraps it
 * in a console script. The sender's address is parsed after the text has been accepted, so a bad
 * message from a bad address still counts as unreadable text.
 */
#include "bridge/channel_message.h"

#include <limits>
#include <utility>
#include <vector>

#include "bridge/json_text.h"

namespace ormel::bridge {
namespace {

using json = nlohmann::json;

/// The fields a message is read into before its sender is known.
struct message_fields {
    std::string command;
    std::uint32_t callback = 0;
    std::uint32_t error = 0;
    json payload;
    std::vector<host::http_header> headers;
    std::string invoke_key;
};

std::string wrong_member(std::string_view name, std::string_view expected) {
    return "member `" + std::string(name) + "` must be " + std::string(expected);
}

// The expected kind is passed as a pointer to one of json's own `is_` methods, so string and
// integer members share one lookup and one set of failure texts. The returned pointer refers into
// `object` and is valid only while that value lives unchanged.
std::expected<const json*, std::string> member(const json& object, std::string_view name, std::string_view expected,
                                               bool (json::*is_kind)() const noexcept) {
    const auto found = object.find(name);
    if (found == object.end()) return std::unexpected("missing member `" + std::string(name) + "`");
    if (!((*found).*is_kind)()) return std::unexpected(wrong_member(name, expected));
    return &*found;
}

std::expected<std::string, std::string> string_member(const json& object, std::string_view name) {
    const auto value = member(object, name, "a string", &json::is_string);
    if (!value) return std::unexpected(value.error());
    return (*value)->get<std::string>();
}

// The range is compared in 64 bits before the cast, which would otherwise turn 4294967296 into 0.
// So 4294967295 is the largest id accepted, while 4294967296, -1 and 1.0 (parsed as a float) are
// refused with the same text.
std::expected<std::uint32_t, std::string> id_member(const json& object, std::string_view name) {
    constexpr std::string_view expected = "an unsigned 32-bit integer";
    const auto value = member(object, name, expected, &json::is_number_integer);
    if (!value) return std::unexpected(value.error());
    // Non-negative integers are parsed as unsigned; a signed one here is below zero.
    if (!(*value)->is_number_unsigned() ||
        (*value)->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
        return std::unexpected(wrong_member(name, expected));
    }
    return static_cast<std::uint32_t>((*value)->get<std::uint64_t>());
}

std::expected<std::vector<host::http_header>, std::string> options_headers(const json& message) {
    const auto found = message.find("options");
    if (found == message.end() || found->is_null()) return std::vector<host::http_header>{};
    if (!found->is_object()) return std::unexpected(wrong_member("options", "an object"));
    // Only the type of this flag matters here: its value is not passed on, yet a non-boolean, null
    // included, refuses the whole message.
    if (const auto blocked = found->find("customProtocolIpcBlocked");
        blocked != found->end() && !blocked->is_boolean()) {
        return std::unexpected(wrong_member("options.customProtocolIpcBlocked", "a boolean"));
    }
    std::vector<host::http_header> headers;
    // Unlike `options` itself, a null `headers` is not excused: only its absence gives the empty
    // list.
    const auto given = found->find("headers");
    if (given == found->end()) return headers;
    if (!given->is_object()) return std::unexpected(wrong_member("options.headers", "an object"));
    // json keeps object members sorted by key, so the headers come out in name order and not in
    // the order the page wrote them.
    for (const auto& [name, value] : given->items()) {
        if (!value.is_string()) return std::unexpected(wrong_member("options.headers." + name, "a string"));
        headers.push_back({name, value.get<std::string>()});
    }
    return headers;
}

std::expected<message_fields, std::string> read_fields(std::string_view text) {
    auto parsed = parse_json(text);
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    const json& message = *parsed;
    if (!message.is_object()) return std::unexpected("the message must be a JSON object");

    message_fields fields;
    auto command = string_member(message, "cmd");
    if (!command) return std::unexpected(std::move(command.error()));
    fields.command = std::move(*command);
    auto callback = id_member(message, "callback");
    if (!callback) return std::unexpected(std::move(callback.error()));
    fields.callback = *callback;
    auto error = id_member(message, "error");
    if (!error) return std::unexpected(std::move(error.error()));
    fields.error = *error;
    // Looked up without `member` because no kind is required: an explicit null is a valid body,
    // while an absent payload is an error.
    const auto payload = message.find("payload");
    if (payload == message.end()) return std::unexpected("missing member `payload`");
    fields.payload = *payload;
    auto headers = options_headers(message);
    if (!headers) return std::unexpected(std::move(headers.error()));
    fields.headers = std::move(*headers);
    auto key = string_member(message, "__SHELL_INVOKE_KEY__");
    if (!key) return std::unexpected(std::move(key.error()));
    fields.invoke_key = std::move(*key);
    return fields;
}

}  // namespace

std::expected<invoke_request, channel_message_error> parse_channel_message(std::string_view text,
                                                                           std::string_view sender_url) {
    auto fields = read_fields(text);
    if (!fields) {
        // The reason can contain text chosen by the page, such as a header name, so it goes
        // through json_text and is not pasted raw into the script.
        return std::unexpected(channel_message_error{channel_message_fault::unreadable_text,
                                                     "console.error(" + json_text("JSON error: " + fields.error()) + ")"});
    }
    auto caller = url::url::parse(sender_url);
    if (!caller) return std::unexpected(channel_message_error{channel_message_fault::unreadable_sender, {}});
    return invoke_request{.command = std::move(fields->command),
                          .callback = fields->callback,
                          .error = fields->error,
                          .caller = std::move(*caller),
                          .body = std::move(fields->payload),
                          .headers = std::move(fields->headers),
                          .invoke_key = std::move(fields->invoke_key)};
}

}  // namespace ormel::bridge
