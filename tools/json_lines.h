#pragma once
// The loop shared by the JSON Lines inspection tools: one request object per input line, one
// answer object per output line, and a bad line never stops the run.

#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ormel::tools {

using ordered_json = nlohmann::ordered_json;

/// The answer for a line that is not a usable request.
inline ordered_json error_line(std::string_view message) { return ordered_json{{"error", message}}; }

/// Prints `usage` for any argument (to standard output for -h/--help, else to standard error
/// with status 2); otherwise answers every non-blank line of standard input with `inspect`.
template <class Inspect>
int run_json_lines(int argc, char** argv, std::string_view usage, Inspect inspect) {
    if (argc > 1) {
        const std::string_view argument = argv[1];
        const bool asked = argc == 2 && (argument == "-h" || argument == "--help");
        (asked ? std::cout : std::cerr) << usage;
        return asked ? 0 : 2;
    }
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        ordered_json answer;
        try {
            answer = inspect(std::string_view(line));
        } catch (const std::exception& e) {
            answer = error_line(std::string("could not inspect the line: ") + e.what());
        }
        // Text that is not UTF-8 is replaced rather than allowed to stop the output.
        std::cout << answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n' << std::flush;
    }
    return 0;
}

}  // namespace ormel::tools
