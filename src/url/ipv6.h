#pragma once
// IPv6 addresses in a host: the bracketed text form with "::" compression and an optional
// trailing dotted IPv4 part, and the canonical serialization (lower-case, longest zero run
// compressed).

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "url.h"

namespace ormel::url {

using ipv6_address = std::array<std::uint16_t, 8>;

/// Parses the text between the brackets.
[[nodiscard]] std::expected<ipv6_address, parse_error> parse_ipv6(std::string_view input);

/// The canonical text form, without brackets.
[[nodiscard]] std::string serialize_ipv6(const ipv6_address& address);

}  // namespace ormel::url
