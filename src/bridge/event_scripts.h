#pragma once
// The page scripts of the event system: the registration of a listener, the delivery of an
// event, and the event family's own page script.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "bridge/event_target.h"

namespace ormel::bridge {

/// The script that records listener `event_id` of `event` in the page: the listener globals
/// made where missing (objects without a prototype), then the record with the compact JSON of
/// `target` and `handler_id`, configurable. `event` is written as a string literal that holds
/// exactly it, whatever it holds.
[[nodiscard]] std::string listen_script(std::string_view event, std::uint32_t event_id, const event_target& target,
                                        std::uint32_t handler_id);

/// The script that calls the page's delivery function, when it has one, with
/// { event: `event`, payload: `payload_json` } and the array of `ids`. `payload_json` must be
/// JSON text; `event` is written as a string literal that holds exactly it.
[[nodiscard]] std::string delivery_script(std::string_view event, std::string_view payload_json,
                                          std::span<const std::uint32_t> ids);

/// The event family's page script: defines `__SHELL_EVENT_PLUGIN_INTERNALS__` with
/// `unregisterListener(event, eventId)`, which removes the handler's callback of a recorded
/// listener.
[[nodiscard]] std::string event_plugin_script();

}  // namespace ormel::bridge
