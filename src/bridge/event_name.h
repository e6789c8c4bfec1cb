#pragma once
// Event names: which texts may name an event, and the refusal of a command argument that does not.

#include <expected>
#include <string>
#include <string_view>

#include "bridge/argument_error.h"
#include "support/error.h"

namespace ormel::bridge {

/// Why an event name was refused, as the page reads it.
inline constexpr std::string_view event_name_rule =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

/// Whether `name` (UTF-8) names an event: every character a Unicode letter or number
/// (alphabetic, or of a numeric category), or one of "-", "/", ":", "_". The empty name is one;
/// ill-formed UTF-8 is not.
[[nodiscard]] bool is_event_name(std::string_view name);

/// `name` when it names an event; otherwise the failure text of the argument `event` of `command`.
[[nodiscard]] std::expected<std::string_view, support::error> checked_event_name(std::string_view name,
                                                                                 std::string_view command);

}  // namespace ormel::bridge
