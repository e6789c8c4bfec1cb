#pragma once
// Template values: what the page scripts' placeholders take (the filler is support/placeholders.h).

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/error.h"

namespace ormel::bridge {

/// `value` as a template value: an expression that parses its compact JSON text at run time
/// ("JSON.parse('…')", escaped by json_parse_expression). An error when `value` holds a string
/// that is not valid UTF-8.
[[nodiscard]] std::expected<std::string, support::error> template_value(const nlohmann::json& value);

}  // namespace ormel::bridge
