#include "bridge/event_arguments.h"

#include "bridge/event_name.h"
#include "bridge/json_object.h"

namespace ormel::bridge {
namespace {

// One command's payload object and the command's name, for the failure texts.
class reader {
public:
    reader(const invoke_body& body, std::string_view command) : m_command(command) {
        // A payload that is no object, or raw bytes, lacks every key.
        if (const auto* payload = std::get_if<json_payload>(&body)) {
            if (auto read = read_json_object(payload->text)) m_object = std::move(*read);
        }
    }

    [[nodiscard]] support::error fault(std::string_view key, std::string_view reason) const {
        return support::error{invalid_argument_message(key, m_command, reason)};
    }

    // The value of `key`, or the failure text.
    [[nodiscard]] std::expected<const json_member*, support::error> field(std::string_view key) const {
        if (const json_member* found = m_object.find(key)) return found;
        return std::unexpected(fault(key, "missing field `" + std::string(key) + "`"));
    }

    [[nodiscard]] std::expected<std::string, support::error> event_name() const {
        auto value = field("event");
        if (!value) return std::unexpected(value.error());
        if ((*value)->kind != json_kind::string) {
            return std::unexpected(
                fault("event", "invalid type: " + std::string(json_kind_name((*value)->kind)) + ", expected a string"));
        }
        const std::string& name = (*value)->string;
        if (!is_event_name(name)) return std::unexpected(fault("event", event_name_rule));
        return name;
    }

    [[nodiscard]] std::expected<std::uint32_t, support::error> u32(std::string_view key) const {
        auto value = field(key);
        if (!value) return std::unexpected(value.error());
        const json_member& v = **value;
        if (v.kind == json_kind::number && v.unsigned_value && *v.unsigned_value <= UINT32_MAX) {
            return static_cast<std::uint32_t>(*v.unsigned_value);
        }
        const std::string shown =
            v.kind == json_kind::number ? std::string(v.text) : std::string(json_kind_name(v.kind));
        return std::unexpected(fault(key, "invalid value: " + shown + ", expected a 32-bit unsigned integer"));
    }

    [[nodiscard]] std::expected<event_target, support::error> target() const {
        auto value = field("target");
        if (!value) return std::unexpected(value.error());
        auto read = read_event_target(**value);
        if (!read) return std::unexpected(fault("target", read.error().description));
        return read;
    }

    // The JSON text of `key`, as the page wrote it; "null" when it is absent.
    [[nodiscard]] std::string text_of(std::string_view key) const {
        const json_member* found = m_object.find(key);
        return found == nullptr ? std::string("null") : std::string(found->text);
    }

private:
    json_object m_object;
    std::string_view m_command;
};

}  // namespace

std::expected<listen_arguments, support::error> read_listen_arguments(const invoke_body& body,
                                                                      std::string_view command) {
    const reader r(body, command);
    auto event = r.event_name();
    if (!event) return std::unexpected(event.error());
    auto target = r.target();
    if (!target) return std::unexpected(target.error());
    auto handler = r.u32("handler");
    if (!handler) return std::unexpected(handler.error());
    return listen_arguments{.event = std::move(*event), .target = std::move(*target), .handler = *handler};
}

std::expected<unlisten_arguments, support::error> read_unlisten_arguments(const invoke_body& body,
                                                                          std::string_view command) {
    const reader r(body, command);
    auto event = r.event_name();
    if (!event) return std::unexpected(event.error());
    auto id = r.u32("eventId");
    if (!id) return std::unexpected(id.error());
    return unlisten_arguments{.event = std::move(*event), .event_id = *id};
}

std::expected<emit_arguments, support::error> read_emit_arguments(const invoke_body& body, std::string_view command,
                                                                  bool with_target) {
    const reader r(body, command);
    event_target target{.kind = target_kind::any, .label = {}};
    if (with_target) {
        auto read = r.target();
        if (!read) return std::unexpected(read.error());
        target = std::move(*read);
    }
    auto event = r.event_name();
    if (!event) return std::unexpected(event.error());
    return emit_arguments{.event = std::move(*event), .payload = r.text_of("payload"), .target = std::move(target)};
}

}  // namespace ormel::bridge
