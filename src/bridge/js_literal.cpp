/*
 * Builds JavaScript source text around arbitrary strings. Both public functions add their own
 * opening and closing text and leave the content to one shared escaping routine.
 */
#include "bridge/js_literal.h"

namespace ormel::bridge {

namespace {

// Appends `text` to `out` without the enclosing apostrophes; it's becomes it\'s. Each `continue`
// in the switch moves on to the next byte, so only bytes without a short escape reach the
// separator tests.
void append_escaped(std::string& out, std::string_view text) {
    static constexpr std::string_view line_separator = "\xE2\x80\xA8";
    static constexpr std::string_view paragraph_separator = "\xE2\x80\xA9";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\\': out += "\\\\"; continue;
            case '\'': out += "\\'"; continue;
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            default: break;
        }
        // The two separators end a line in older engines' string literals.
        const std::string_view rest = text.substr(i);
        if (rest.starts_with(line_separator)) {
            out += "\\u2028";
            // The loop's own ++i steps over the third byte of the separator.
            i += line_separator.size() - 1;
        } else if (rest.starts_with(paragraph_separator)) {
            out += "\\u2029";
            i += paragraph_separator.size() - 1;
        } else {
            out += c;
        }
    }
}

}  // namespace

std::string apostrophe_literal(std::string_view text) {
    std::string out;
    // An estimate that leaves room for some escapes; the string still grows if there are more.
    out.reserve(text.size() + text.size() / 8 + 2);
    out += '\'';
    append_escaped(out, text);
    out += '\'';
    return out;
}

// Doubling the backslashes matters here because the text is read twice: a JSON \n is written as
// \\n, the script literal turns it back into \n, and JSON.parse then reads a line feed.
std::string json_parse_expression(std::string_view json_text) {
    std::string out;
    out.reserve(json_text.size() + json_text.size() / 8 + 16);
    out += "JSON.parse('";
    append_escaped(out, json_text);
    out += "')";
    return out;
}

}  // namespace ormel::bridge
