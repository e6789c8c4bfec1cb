#pragma once
// The two readings a page call's header values go through: whether a value is plain text, and
// the unsigned 32-bit decimal numbers that name callbacks and queued channel data.

#include <cstdint>
#include <optional>
#include <string_view>

namespace ormel::bridge {

/// Whether every byte of `value` is a tab or visible ASCII (space to tilde).
[[nodiscard]] bool is_header_text(std::string_view value);

/// The number `text` writes as an optional '+' followed by one or more ASCII digits, when it fits
/// in 32 unsigned bits; nothing for anything else (a sign '-', a decimal point, spaces, "").
[[nodiscard]] std::optional<std::uint32_t> parse_u32_decimal(std::string_view text);

}  // namespace ormel::bridge
