#pragma once
// What the program's command line asks for. The program takes no options: a terminal user who
// asks for its version or its usage gets a line and an exit, every other argument is ignored.

#include <span>
#include <string>
#include <string_view>

namespace ormel::policy {

/// What a start asks for.
enum class start_request { run, print_version, print_usage };

/// Reads the arguments after the program's name. The first "--version" or "--help" before any
/// "--" decides; everything else, options included, is ignored, and with neither the program runs.
[[nodiscard]] start_request read_command_line(std::span<const std::string_view> arguments) noexcept;

/// The line `--version` prints: the product name and the version, "Ormel 0.1.1", with a newline.
[[nodiscard]] std::string version_text(std::string_view product_name, std::string_view version);

/// The paragraph `--help` prints: what the program does and the variable that changes it.
[[nodiscard]] std::string_view usage_text() noexcept;

}  // namespace ormel::policy
