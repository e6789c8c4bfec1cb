#pragma once
// The URL Pattern constructor-string parser: splits a whole-URL pattern string such as
// "https://:sub.example.com/*" into its component pattern strings.

#include <expected>
#include <string_view>

#include "regex_engine.h"
#include "urlpattern.h"

namespace ormel::url {

/// The components of a pattern string; each is still a pattern string, not yet canonicalized.
[[nodiscard]] std::expected<url_pattern_init, pattern_error> parse_constructor_string(std::string_view input,
                                                                                      const regex::engine& engine);

}  // namespace ormel::url
