#pragma once
// JSON text written into a page script as a call of JSON.parse on a string literal.

#include <string>
#include <string_view>

namespace ormel::bridge {

/// "JSON.parse('" + `json_text` + "')", with a backslash put before every backslash and every
/// apostrophe, and the characters a string literal cannot hold raw (line feed, carriage return,
/// U+2028, U+2029) written as escapes, so that the literal holds exactly `json_text`.
[[nodiscard]] std::string json_parse_expression(std::string_view json_text);

}  // namespace ormel::bridge
