#include "bridge/json_text.h"

namespace ormel::bridge {

std::expected<nlohmann::json, support::error> parse_json(std::string_view text) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(support::error{e.what()});
    }
}

std::string json_text(const nlohmann::json& value) {
    // An indent of -1 means one line without extra spaces; `replace` overrides the default
    // handler, which throws on ill-formed UTF-8.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::expected<std::string, support::error> strict_json_text(const nlohmann::json& value) {
    try {
        return value.dump();
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(
            support::error{std::string("a value for a page script cannot be written as JSON: ") + e.what()});
    }
}

}  // namespace ormel::bridge
