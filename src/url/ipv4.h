#pragma once
// IPv4 addresses in a host: the many textual forms browsers accept (one to four parts, each
// decimal, octal or hexadecimal) and the dotted-decimal form they serialize to.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "url.h"

namespace ormel::url {

/// Whether the last label of `domain` (ignoring one trailing dot) is a number, which makes the
/// whole domain an IPv4 address or a failure.
[[nodiscard]] bool ends_in_a_number(std::string_view domain);

/// Parses an ASCII domain that ends in a number as an IPv4 address.
[[nodiscard]] std::expected<std::uint32_t, parse_error> parse_ipv4(std::string_view input);

/// Dotted-decimal form.
[[nodiscard]] std::string serialize_ipv4(std::uint32_t address);

}  // namespace ormel::url
