#pragma once
// Reading the process environment, behind a getter that tests replace.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ormel::support {

/// Reads one environment variable: its raw bytes, or nothing when it is unset.
using environment_getter = std::function<std::optional<std::string>(std::string_view name)>;

/// The process environment.
[[nodiscard]] std::optional<std::string> process_environment(std::string_view name);

}  // namespace ormel::support
