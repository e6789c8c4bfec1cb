#pragma once
// The bridge's two JSON conversions of outside data, neither of which throws.

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ormel::bridge {

/// The JSON value `text` holds, or the parser's error text.
[[nodiscard]] std::expected<nlohmann::json, std::string> parse_json(std::string_view text);

/// The compact JSON text of `value`, with every ill-formed UTF-8 sequence of its strings written
/// as U+FFFD, so that any value has a text.
[[nodiscard]] std::string json_text(const nlohmann::json& value);

}  // namespace ormel::bridge
