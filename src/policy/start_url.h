#pragma once
// Choosing the address the main window loads: ORMEL_APP_URL when it holds a usable http or https
// address, the built-in default otherwise.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/environment.h"
#include "support/error.h"
#include "url/url.h"

namespace ormel::policy {

/// The variable that names the start address (and may hold a user name and password).
inline constexpr std::string_view app_url_variable = "ORMEL_APP_URL";

/// The message that stops the program when no candidate is usable.
inline constexpr std::string_view no_usable_candidate = "DEFAULT_APP_URL est une URL valide";

/// `text` without leading and trailing characters of the Unicode White_Space property; `text`
/// must be valid UTF-8.
[[nodiscard]] std::string_view trim_white_space(std::string_view text);

/// A usable start address: trimmed, parsed without a base, scheme http or https, with a host.
[[nodiscard]] std::optional<url::url> accept_candidate(std::string_view text);

/// The first usable candidate of: ORMEL_APP_URL (when set and valid UTF-8), then
/// `default_app_url`; in the parser's normalised form. Neither usable: `no_usable_candidate`.
[[nodiscard]] std::expected<url::url, support::error> select_start_url(const support::environment_getter& environment,
                                                                       std::string_view default_app_url);

}  // namespace ormel::policy
