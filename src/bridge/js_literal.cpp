#include "bridge/js_literal.h"

namespace ormel::bridge {

std::string json_parse_expression(std::string_view json_text) {
    static constexpr std::string_view line_separator = "\xE2\x80\xA8";
    static constexpr std::string_view paragraph_separator = "\xE2\x80\xA9";
    std::string out;
    out.reserve(json_text.size() + json_text.size() / 8 + 16);
    out += "JSON.parse('";
    for (std::size_t i = 0; i < json_text.size(); ++i) {
        const char c = json_text[i];
        switch (c) {
            case '\\': out += "\\\\"; continue;
            case '\'': out += "\\'"; continue;
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            default: break;
        }
        // The two separators end a line in older engines' string literals.
        const std::string_view rest = json_text.substr(i);
        if (rest.starts_with(line_separator)) {
            out += "\\u2028";
            i += line_separator.size() - 1;
        } else if (rest.starts_with(paragraph_separator)) {
            out += "\\u2029";
            i += paragraph_separator.size() - 1;
        } else {
            out += c;
        }
    }
    out += "')";
    return out;
}

}  // namespace ormel::bridge
