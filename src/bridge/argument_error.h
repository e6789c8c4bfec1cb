#pragma once
// The failure text of a command argument that could not be read.

#include <string>
#include <string_view>

namespace ormel::bridge {

/// "invalid args `<argument>` for command `<command>`: <reason>".
[[nodiscard]] inline std::string invalid_argument_message(std::string_view argument, std::string_view command,
                                                          std::string_view reason) {
    std::string out = "invalid args `";
    out += argument;
    out += "` for command `";
    out += command;
    out += "`: ";
    out += reason;
    return out;
}

}  // namespace ormel::bridge
