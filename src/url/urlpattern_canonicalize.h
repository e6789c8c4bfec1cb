#pragma once
// Canonicalization of URL Pattern component text through the URL parser, so that a pattern's
// fixed text and a matched input are written the same way the URL parser writes URLs.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "urlpattern_error.h"

namespace ormel::url {

[[nodiscard]] std::expected<std::string, pattern_error> canonicalize_protocol(std::string_view value);
[[nodiscard]] std::expected<std::string, pattern_error> canonicalize_username(std::string_view value);
[[nodiscard]] std::expected<std::string, pattern_error> canonicalize_password(std::string_view value);
[[nodiscard]] std::expected<std::string, pattern_error> canonicalize_hostname(std::string_view value);
/// A bracketed IPv6 hostname pattern: only hex digits, "[", "]" and ":", lower-cased.
[[nodiscard]] std::expected<std::string, pattern_error> canonicalize_ipv6_hostname(std::string_view value);
/// With `protocol`, a port that is the protocol's default becomes "".
[[nodiscard]] std::expected<std::string, pattern_error> canonicalize_port(std::string_view value,
                                                                          std::optional<std::string_view> protocol);
[[nodiscard]] std::expected<std::string, pattern_error> canonicalize_port_any(std::string_view value);
[[nodiscard]] std::expected<std::string, pattern_error> canonicalize_pathname(std::string_view value);
[[nodiscard]] std::expected<std::string, pattern_error> canonicalize_opaque_pathname(std::string_view value);
[[nodiscard]] std::expected<std::string, pattern_error> canonicalize_search(std::string_view value);
[[nodiscard]] std::expected<std::string, pattern_error> canonicalize_hash(std::string_view value);

}  // namespace ormel::url
