#include "bridge/channel.h"

#include <utility>

#include "bridge/channel_answer.h"
#include "bridge/header_value.h"
#include "bridge/json_text.h"

namespace ormel::bridge {
namespace {

// Closes the object its caller has opened: "{ end: true" with index 3 becomes "{ end: true, index:
// 3 }".
std::string index_suffix(std::uint32_t index) { return ", index: " + std::to_string(index) + " }"; }

// The index is written into the script before the fetch starts, so the message keeps its place in
// the sequence however late the response arrives.
std::string fetch_script(std::uint32_t callback, std::uint32_t index, std::uint32_t data_id) {
    const nlohmann::json options = {{"headers", {{channel_id_header, std::to_string(data_id)}}}};
    return "window.__SHELL_INTERNALS__.invoke(" + json_text(channel_fetch_command) + ", null, " + json_text(options) +
           ").then((response) => " + run_callback_script(callback, "{ message: response" + index_suffix(index)) +
           ").catch((error) => console.error(error))";
}

}  // namespace

std::expected<std::uint32_t, support::error> parse_channel_string(std::string_view text) {
    if (!text.starts_with(channel_prefix)) return std::unexpected(support::error{"invalid channel string"});
    const auto id = parse_u32_decimal(text.substr(channel_prefix.size()));
    if (!id) return std::unexpected(support::error{"invalid channel ID"});
    return *id;
}

std::expected<std::uint32_t, support::error> parse_channel_argument(const nlohmann::json& argument) {
    const std::string value = argument.is_string() ? argument.get<std::string>() : json_text(argument);
    if (argument.is_string()) {
        if (auto id = parse_channel_string(value)) return *id;
    }
    return std::unexpected(support::error{"invalid channel value `" + value + "`, expected a string in the `" +
                                          std::string(channel_prefix) + "ID` format"});
}

std::uint32_t channel_data_queue::put(channel_body body) {
    const std::lock_guard lock(m_mutex);
    // Ids only repeat after four billion bodies; one still waiting under an id is skipped.
    while (m_bodies.contains(m_next_id)) ++m_next_id;
    // The unsigned counter wraps to 0 after 4294967295, which is why the loop above has to look
    // for ids still in use.
    const std::uint32_t id = m_next_id++;
    m_bodies.emplace(id, std::move(body));
    return id;
}

std::optional<channel_body> channel_data_queue::take(std::uint32_t id) {
    const std::lock_guard lock(m_mutex);
    auto found = m_bodies.find(id);
    if (found == m_bodies.end()) return std::nullopt;
    channel_body body = std::move(found->second);
    m_bodies.erase(found);
    return body;
}

std::string channel_message_script(std::uint32_t callback, std::uint32_t index, channel_body body,
                                   channel_data_queue& queue) {
    if (const auto* raw = std::get_if<binary>(&body); raw != nullptr && raw->bytes.size() < direct_bytes_limit) {
        return run_callback_script(
            callback, "{ message: new Uint8Array(" + byte_array_text(raw->bytes) + ").buffer" + index_suffix(index));
    }
    if (const auto* text = std::get_if<json_answer>(&body); text != nullptr && text->text.size() <= direct_json_limit) {
        return run_callback_script(callback, "{ message: " + text->text + index_suffix(index));
    }
    return fetch_script(callback, index, queue.put(std::move(body)));
}

std::string channel_end_script(std::uint32_t callback, std::uint32_t index) {
    return run_callback_script(callback, "{ end: true" + index_suffix(index));
}

// The queue is held by reference and must outlive the channel. `evaluate` must stay callable until
// the destructor has run, because that may still send the end mark.
channel::channel(std::uint32_t callback, channel_data_queue& queue, std::function<void(std::string)> evaluate)
    : m_callback(callback), m_queue(queue), m_evaluate(std::move(evaluate)) {}

channel::~channel() { close(); }

bool channel::send(channel_body body) {
    if (m_closed.load()) return false;
    // The atomic step gives each concurrent send its own index, but their scripts may be evaluated
    // in another order, so the index rather than arrival tells the sequence.
    const std::uint32_t index = m_next_index.fetch_add(1);
    m_evaluate(channel_message_script(m_callback, index, std::move(body), m_queue));
    return true;
}

void channel::close() {
    // exchange returns the old value, so of two simultaneous closes only one goes on. After
    // messages 0, 1 and 2 the end mark carries 3, the number of messages.
    if (m_closed.exchange(true)) return;
    m_evaluate(channel_end_script(m_callback, m_next_index.fetch_add(1)));
}

invoke_response fetch_channel_data(channel_data_queue& queue, const invoke_request& request) {
    const std::string* header = request.header(channel_id_header);
    const std::optional<std::uint32_t> id = header != nullptr ? parse_u32_decimal(*header) : std::nullopt;
    if (!id) return failure("missing channel id header");
    std::optional<channel_body> body = queue.take(*id);
    if (!body) return failure("data not found");
    // Both kinds of channel body are also kinds of invoke_response, so the stored one moves
    // straight into the answer.
    return std::visit([](auto&& stored) -> invoke_response { return std::move(stored); }, std::move(*body));
}

}  // namespace ormel::bridge
