#pragma once
// The arguments of the four event commands, read from a page call's payload object. Every
// failure is the page's text for it: "invalid args `<key>` for command `<command>`: <reason>".

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "bridge/event_target.h"
#include "bridge/invoke.h"
#include "support/error.h"

namespace ormel::bridge {

/// `listen`: { event, target, handler }.
struct listen_arguments {
    std::string event;
    event_target target;
    std::uint32_t handler = 0;
};

/// `unlisten`: { event, eventId }.
struct unlisten_arguments {
    std::string event;
    std::uint32_t event_id = 0;
};

/// `emit` and `emit_to`: { event, payload } and, for `emit_to`, { target }. The payload is its
/// JSON text as the page wrote it, "null" when it is missing.
struct emit_arguments {
    std::string event;
    std::string payload;
    event_target target;  ///< kind Any for `emit`
};

[[nodiscard]] std::expected<listen_arguments, support::error> read_listen_arguments(const invoke_body& body,
                                                                                    std::string_view command);
[[nodiscard]] std::expected<unlisten_arguments, support::error> read_unlisten_arguments(const invoke_body& body,
                                                                                        std::string_view command);
/// With `with_target`, `target` is required (emit_to); otherwise it is not read (emit).
[[nodiscard]] std::expected<emit_arguments, support::error> read_emit_arguments(const invoke_body& body,
                                                                                std::string_view command,
                                                                                bool with_target);

}  // namespace ormel::bridge
