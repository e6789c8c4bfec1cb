#pragma once
// The scripts that deliver a value to a page callback: the answer to a call that came over the
// message channel, and the pieces channel messages are written with.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "bridge/invoke.h"

namespace ormel::bridge {

/// JSON texts longer than this, when they are an array or an object, reach the page as a
/// JSON.parse call: the engine reads a string literal faster than a large literal expression.
inline constexpr std::size_t json_parse_threshold = 10240;

/// The length a page string may not reach; a JSON.parse form this long falls back to the plain text.
inline constexpr std::size_t page_string_limit = 1073741822;

/// "window.__SHELL_INTERNALS__.runCallback(<id>, <value>)": the script that hands `value`, a
/// script expression, to the page's callback `id`.
[[nodiscard]] std::string run_callback_script(std::uint32_t id, std::string_view value);

/// `bytes` as a JSON array of their values in decimal, without spaces: "[1,2,3]", "[]".
[[nodiscard]] std::string byte_array_text(std::span<const char> bytes);

/// The script expression for the JSON text `json`: `json` itself, or its JSON.parse form when it
/// is longer than `json_parse_threshold` bytes, starts with '[' or '{', and that form stays
/// below `string_limit` bytes.
[[nodiscard]] std::string json_argument(std::string_view json, std::size_t string_limit = page_string_limit);

/// The script that answers a message-channel call: the success callback with the JSON text or
/// the byte array, or the error callback with the failure value. An answer that cannot become a
/// script (JSON text that is not UTF-8) reaches the error callback as a message instead.
[[nodiscard]] std::string answer_script(std::uint32_t callback, std::uint32_t error, const invoke_response& response);

}  // namespace ormel::bridge
