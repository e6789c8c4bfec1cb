#include "bridge/channel_answer.h"

#include "bridge/js_literal.h"
#include "bridge/json_text.h"
#include "url/utf8.h"

namespace ormel::bridge {

std::string run_callback_script(std::uint32_t id, std::string_view value) {
    std::string script = "window.__SHELL_INTERNALS__.runCallback(";
    script += std::to_string(id);
    script += ", ";
    script += value;
    script += ")";
    return script;
}

std::string byte_array_text(std::span<const char> bytes) {
    std::string text = "[";
    // A byte needs at most three digits and a comma, and the brackets two more, so the text never
    // outgrows this.
    text.reserve(bytes.size() * 4 + 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) text += ',';
        // Where char is signed, the byte 0xFF would print as -1 without the cast instead of 255.
        text += std::to_string(static_cast<unsigned char>(bytes[i]));
    }
    text += ']';
    return text;
}

std::string json_argument(std::string_view json, std::size_t string_limit) {
    if (json.size() <= json_parse_threshold || !(json.starts_with('[') || json.starts_with('{'))) {
        return std::string(json);
    }
    std::string parsed = json_parse_expression(json);
    if (parsed.size() >= string_limit) return std::string(json);
    return parsed;
}

std::string answer_script(std::uint32_t callback, std::uint32_t error, const invoke_response& response) {
    if (const auto* answer = std::get_if<json_answer>(&response)) {
        // A script is UTF-8 text; bytes that are not cannot be evaluated as the command meant them.
        if (!url::is_valid_utf8(answer->text)) {
            return run_callback_script(error, json_text("the answer's JSON text is not valid UTF-8"));
        }
        return run_callback_script(callback, json_argument(answer->text));
    }
    if (const auto* answer = std::get_if<binary>(&response)) {
        return run_callback_script(callback, byte_array_text(answer->bytes));
    }
    return run_callback_script(error, json_argument(json_text(std::get<failure_answer>(response).value)));
}

}  // namespace ormel::bridge
