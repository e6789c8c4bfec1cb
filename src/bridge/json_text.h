#pragma once
// The bridge's JSON conversions, none of which throws.

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/error.h"

namespace ormel::bridge {

/// The JSON value `text` holds, or the parser's error text.
[[nodiscard]] std::expected<nlohmann::json, support::error> parse_json(std::string_view text);

/// The compact JSON text of `value`, with every ill-formed UTF-8 sequence of its strings written
/// as U+FFFD, so that any value has a text.
[[nodiscard]] std::string json_text(const nlohmann::json& value);

/// The compact JSON text of `value`, for what the program itself writes into a page script; an
/// error when a string in it is not valid UTF-8, rather than a text no page would be given.
[[nodiscard]] std::expected<std::string, support::error> strict_json_text(const nlohmann::json& value);

}  // namespace ormel::bridge
