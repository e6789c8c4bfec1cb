/*
 * Scans the arguments in order and stops at the first that decides, so "--help --version" prints
 * the usage, while "-- --version" simply runs the program.
 */
#include "policy/command_line.h"

#include "policy/texts.h"

namespace ormel::policy {

start_request read_command_line(std::span<const std::string_view> arguments) noexcept {
    for (std::string_view argument : arguments) {
        if (argument == "--") break;  // what follows is not an option, by the usual convention
        if (argument == "--version") return start_request::print_version;
        if (argument == "--help") return start_request::print_usage;
    }
    // Reached for an empty list too, and after unknown options.
    return start_request::run;
}

std::string version_text(std::string_view product_name, std::string_view version) {
    std::string text(product_name);
    text += ' ';
    text += version;
    text += '\n';
    return text;
}

std::string_view usage_text() noexcept { return texts::usage; }

}  // namespace ormel::policy
