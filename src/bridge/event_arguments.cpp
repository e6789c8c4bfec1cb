/*
 * Reads the arguments of the event commands out of a call's body, through a small reader that
 * pairs the payload object with the command's name. The read functions ask it for their members in
 * a fixed order and return at the first failure, so that order decides which error the page sees
 * when several arguments are wrong. The reader checks kinds and ranges itself, and hands the
 * target's shape to read_event_target, whose reason it wraps with the argument's key.
 */
#include "bridge/event_arguments.h"

#include "bridge/event_name.h"

namespace ormel::bridge {
namespace {

// One command's payload object and the command's name, for the failure texts.
class reader {
public:
    // Construction does not fail: a body that holds something other than JSON, or JSON that is no
    // object, leaves m_object null, and the error appears when the first required field is read.
    // The reader keeps a pointer into `body` and a view of `command`, so both must outlive it.
    reader(const invoke_body& body, std::string_view command) : m_command(command) {
        m_object = std::get_if<nlohmann::json>(&body);
        if (m_object != nullptr && !m_object->is_object()) m_object = nullptr;
    }

    [[nodiscard]] std::string fault(std::string_view key, std::string_view reason) const {
        return invalid_argument_message(key, m_command, reason);
    }

    // The value of `key`, or the failure text: a payload that is no object lacks every key.
    [[nodiscard]] std::expected<const nlohmann::json*, std::string> field(std::string_view key) const {
        if (m_object != nullptr) {
            const auto it = m_object->find(key);
            if (it != m_object->end()) return &*it;
        }
        return std::unexpected(fault(key, "missing field `" + std::string(key) + "`"));
    }

    [[nodiscard]] std::expected<std::string, std::string> event_name() const {
        auto value = field("event");
        if (!value) return std::unexpected(value.error());
        if (!(*value)->is_string()) {
            return std::unexpected(fault("event", "invalid type: " + std::string((*value)->type_name()) +
                                                      ", expected a string"));
        }
        // This reference points into the payload; the return below copies the text, so the result
        // does not depend on the body's lifetime.
        const auto& name = (*value)->get_ref<const std::string&>();
        if (!is_event_name(name)) return std::unexpected(fault("event", event_name_rule));
        return name;
    }

    // json stores an integer as signed or unsigned: parsing gives unsigned for non-negative
    // numbers, while a value built from a C++ int is signed, hence the two branches. A refused
    // number is shown as written by dump, such as -1 or 1.5, and anything else by its type name,
    // such as `string`.
    [[nodiscard]] std::expected<std::uint32_t, std::string> u32(std::string_view key) const {
        auto value = field(key);
        if (!value) return std::unexpected(value.error());
        const nlohmann::json& v = **value;
        if (v.is_number_unsigned() && v.get<std::uint64_t>() <= UINT32_MAX) {
            return static_cast<std::uint32_t>(v.get<std::uint64_t>());
        }
        // is_number_integer is true for unsigned values as well, so one too large for the first
        // test arrives here: 4294967296 fails the upper bound, and 18446744073709551615 converts
        // to -1 and fails the lower one.
        if (v.is_number_integer() && v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() <= UINT32_MAX) {
            return static_cast<std::uint32_t>(v.get<std::int64_t>());
        }
        const std::string shown = v.is_number() ? v.dump() : std::string(v.type_name());
        return std::unexpected(fault(key, "invalid value: " + shown + ", expected a 32-bit unsigned integer"));
    }

    [[nodiscard]] std::expected<event_target, std::string> target() const {
        auto value = field("target");
        if (!value) return std::unexpected(value.error());
        auto read = read_event_target(**value);
        if (!read) return std::unexpected(fault("target", read.error()));
        return read;
    }

    // Absence is not an error here, and the caller cannot tell a missing key from an explicit
    // null.
    [[nodiscard]] nlohmann::json optional(std::string_view key) const {
        if (m_object == nullptr) return nullptr;
        const auto it = m_object->find(key);
        return it == m_object->end() ? nlohmann::json(nullptr) : *it;
    }

private:
    const nlohmann::json* m_object = nullptr;
    std::string_view m_command;
};

}  // namespace

std::expected<listen_arguments, std::string> read_listen_arguments(const invoke_body& body,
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

std::expected<unlisten_arguments, std::string> read_unlisten_arguments(const invoke_body& body,
                                                                       std::string_view command) {
    const reader r(body, command);
    auto event = r.event_name();
    if (!event) return std::unexpected(event.error());
    auto id = r.u32("eventId");
    if (!id) return std::unexpected(id.error());
    return unlisten_arguments{.event = std::move(*event), .event_id = *id};
}

std::expected<emit_arguments, std::string> read_emit_arguments(const invoke_body& body, std::string_view command,
                                                               bool with_target) {
    const reader r(body, command);
    // Plain `emit` keeps this default, which event_filter::to_target maps to no filter at all.
    event_target target{.kind = target_kind::any, .label = {}};
    if (with_target) {
        // The target is read before the event, so when both are wrong the target's error is
        // reported; read_listen_arguments checks them the other way round.
        auto read = r.target();
        if (!read) return std::unexpected(read.error());
        target = std::move(*read);
    }
    auto event = r.event_name();
    if (!event) return std::unexpected(event.error());
    return emit_arguments{.event = std::move(*event), .payload = r.optional("payload"), .target = std::move(target)};
}

}  // namespace ormel::bridge
