#pragma once
// Extensions whose commands are a table of rows, and the typed reading of a command's arguments:
// a family grows a command by adding one row.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge/json_object.h"

#include "bridge/argument_error.h"
#include "bridge/invoke.h"
#include "shell/extension.h"
#include "support/error.h"

namespace ormel::shell {

/// One command: its name in the key and the function that serves it, answering once.
struct command_row {
    std::string_view name;
    void (*serve)(command_call& call, bridge::invoke_responder& respond);
};

/// An extension that serves the commands of its table and no other, with an optional page script.
class table_extension : public extension {
public:
    /// `commands` must outlive the extension (a static table).
    table_extension(std::string name, std::span<const command_row> commands,
                    std::optional<std::string> page_script = std::nullopt)
        : m_name(std::move(name)), m_commands(commands), m_page_script(std::move(page_script)) {}

    [[nodiscard]] std::string_view name() const override { return m_name; }
    [[nodiscard]] std::optional<std::string> page_script() const override { return m_page_script; }
    /// Serves the row named by the call's command; false when there is none.
    [[nodiscard]] bool handle(command_call& call, bridge::invoke_responder& respond) override;

private:
    std::string m_name;
    std::span<const command_row> m_commands;
    std::optional<std::string> m_page_script;
};

/// The argument `key` of a call whose arguments are a JSON object, read as a `T`; otherwise
/// "invalid args `<key>` for command `<command>`: " and why (the arguments are raw bytes or not
/// an object, the key is missing, or the value has another type). Never throws.
template <class T>
[[nodiscard]] std::expected<T, support::error> command_argument(const command_call& call, std::string_view key) {
    const auto invalid = [&](std::string_view why) {
        return std::unexpected(support::error{bridge::invalid_argument_message(key, call.command, why)});
    };
    const auto* args = std::get_if<bridge::json_payload>(&call.request.body);
    if (!args) return invalid("the arguments are not a JSON object");
    const auto object = bridge::read_json_object(args->text);
    if (!object) return invalid("the arguments are not a JSON object");
    const bridge::json_member* found = object->find(key);
    if (!found) return invalid("missing");
    try {
        // Only the one value is built, within the call's depth limit.
        return nlohmann::json::parse(found->text).get<T>();
    } catch (const nlohmann::json::exception& e) {
        return invalid(e.what());
    }
}

}  // namespace ormel::shell
