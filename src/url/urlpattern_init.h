#pragma once
// Processing of a URL Pattern init: fills components in from the base URL and canonicalizes
// them (for an input) or keeps them as pattern strings (for a pattern).

#include <expected>

#include "urlpattern.h"

namespace ormel::url {

enum class init_type { pattern, url };

/// The init's components, starting from `defaults` and completed from its base URL.
[[nodiscard]] std::expected<url_pattern_init, pattern_error> process_init(const url_pattern_init& init, init_type type,
                                                                          const url_pattern_init& defaults);

}  // namespace ormel::url
