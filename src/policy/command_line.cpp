/*
 * Sorts the start's arguments into one request and builds the texts that answer it. The reader
 * makes one pass and returns at the first argument it cannot accept, dropping whatever it had
 * gathered. The text builders only assemble strings, each ending in a newline; printing and
 * exiting are left to the caller.
 */
#include "policy/command_line.h"

namespace ormel::policy {
namespace {

// The usage line stays in English where a refusal quotes it: what scripts and logs match.
constexpr std::string_view usage_line = support::translatable("Usage: ormel-desktop [--version | --help]");
constexpr std::string_view description = support::translatable(
    "Opens the Ormel Coaching web application in a window of its own; links to other sites, mailto:\n"
    "and tel: addresses go to the desktop's default handlers. ORMEL_APP_URL, when set to an http or\n"
    "https address, replaces the built-in address of the application. --version prints the version,\n"
    "--help this text; any other option or argument is refused.");

}  // namespace

// The views in the result point into the caller's text, which must outlive it.
command_line read_command_line(std::span<const std::string_view> arguments) {
    command_line read;
    bool options_ended = false;
    for (std::string_view argument : arguments) {
        // A lone "-" and everything after "--" count as plain arguments, so they reach the refusal
        // below; a second "--" does too.
        const bool option = !options_ended && argument.starts_with('-') && argument != "-";
        if (option && argument == "--") {
            options_ended = true;
        } else if (option && (argument == "--version" || argument == "--help")) {
            // Later requests do not override the first: "--help --version" stays print_usage.
            if (read.request == start_request::run) {
                read.request = argument == "--version" ? start_request::print_version : start_request::print_usage;
            }
        } else if (option && argument == toolkit_service_option) {
            read.arguments.push_back(argument);
        } else {
            return {start_request::refuse, {argument}};
        }
    }
    // With "--gapplication-service --version" the toolkit's option was already collected; it is
    // dropped because only a run passes arguments on.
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

std::string usage_text(const support::translator& translate) {
    return translate(usage_line) + '\n' + translate(description) + '\n';
}

std::string refusal_text(std::string_view argument) {
    std::string text = "ormel-desktop: ";
    text += argument.starts_with('-') && argument != "-" ? "unknown option " : "unexpected argument ";
    text += argument;
    text += '\n';
    text += usage_line;
    text += '\n';
    return text;
}

}  // namespace ormel::policy
