#pragma once
// What the program's command line asks for. The program takes no arguments: a terminal user who
// asks for its version or its usage gets a line and an exit, the toolkit keeps the one option a
// desktop's activation over the session bus passes, and anything else is refused.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/translation.h"

namespace ormel::policy {

/// What a start asks for.
enum class start_request { run, print_version, print_usage, refuse };

/// The option the desktop passes when it starts the program to be activated over the session
/// bus; it belongs to the toolkit's application object, which reads it.
inline constexpr std::string_view toolkit_service_option = "--gapplication-service";

/// What the arguments after the program's name ask for.
struct command_line {
    start_request request = start_request::run;
    /// For `run`: the arguments that go to the toolkit. For `refuse`: the one refused.
    std::vector<std::string_view> arguments;
};

/// Reads the arguments after the program's name. "--version" and "--help" print and end (the
/// first of them decides); the toolkit's service option runs with it; a lone "--" ends the
/// options. Any other option, and any argument at all, is refused, the first one named.
[[nodiscard]] command_line read_command_line(std::span<const std::string_view> arguments);

/// The line `--version` prints: the product name and the version, "Ormel 0.1.1", with a newline.
[[nodiscard]] std::string version_text(std::string_view product_name, std::string_view version);

/// The paragraph `--help` prints, in the session's language through `translate`: the usage line,
/// what the program does and the variable that changes it.
[[nodiscard]] std::string usage_text(const support::translator& translate = support::as_written);

/// The two lines a refused argument gets on standard error: which argument, and the usage line.
[[nodiscard]] std::string refusal_text(std::string_view argument);

}  // namespace ormel::policy
