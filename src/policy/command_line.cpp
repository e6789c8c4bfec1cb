#include "policy/command_line.h"

#include "policy/texts.h"

namespace ormel::policy {

command_line read_command_line(std::span<const std::string_view> arguments) {
    command_line read;
    bool options_ended = false;
    for (std::string_view argument : arguments) {
        const bool option = !options_ended && argument.starts_with('-') && argument != "-";
        if (option && argument == "--") {
            options_ended = true;
        } else if (option && (argument == "--version" || argument == "--help")) {
            if (read.request == start_request::run) {
                read.request = argument == "--version" ? start_request::print_version : start_request::print_usage;
            }
        } else if (option && argument == toolkit_service_option) {
            read.arguments.push_back(argument);
        } else {
            return {start_request::refuse, {argument}};
        }
    }
    if (read.request != start_request::run) read.arguments.clear();
    return read;
}

std::string version_text(std::string_view product_name, std::string_view version) {
    std::string text(product_name);
    text += ' ';
    text += version;
    text += '\n';
    return text;
}

std::string_view usage_text() noexcept { return texts::usage; }

std::string refusal_text(std::string_view argument) {
    std::string text = "ormel-desktop: ";
    text += argument.starts_with('-') && argument != "-" ? "unknown option " : "unexpected argument ";
    text += argument;
    text += '\n';
    const std::string_view usage = usage_text();
    text += usage.substr(0, usage.find('\n') + 1);
    return text;
}

}  // namespace ormel::policy
