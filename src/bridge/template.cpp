/*
 * Serializes a value strictly before escaping it for a script, so text that can't be serialized
 * never reaches the escaping step.
 */
#include "bridge/template.h"

#include "bridge/js_literal.h"
#include "bridge/json_text.h"

namespace ormel::bridge {

std::expected<std::string, support::error> template_value(const nlohmann::json& value) {
    auto text = strict_json_text(value);
    if (!text) return std::unexpected(text.error());
    return json_parse_expression(*text);
}

}  // namespace ormel::bridge
