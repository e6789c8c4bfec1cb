#pragma once
// Text written into a page script as a string literal, or as a call of JSON.parse on one.

#include <string>
#include <string_view>

namespace ormel::bridge {

/// `text` as a string literal between apostrophes that holds exactly `text`: a backslash put
/// before every backslash and every apostrophe, and the characters a literal cannot hold raw
/// (line feed, carriage return, U+2028, U+2029) written as escapes.
[[nodiscard]] std::string apostrophe_literal(std::string_view text);

/// "JSON.parse('" + `json_text` + "')", with a backslash put before every backslash and every
/// apostrophe, and the characters a string literal cannot hold raw (line feed, carriage return,
/// U+2028, U+2029) written as escapes, so that the literal holds exactly `json_text`.
[[nodiscard]] std::string json_parse_expression(std::string_view json_text);

}  // namespace ormel::bridge
