#pragma once
// The event family, registered under the name "event": pages listen for events, stop listening
// and send events to each other through its four commands, and get its page script.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/extension.h"

namespace ormel::shell {

inline constexpr std::string_view event_extension_name = "event";

/// Serves `listen`, `unlisten`, `emit` and `emit_to` as tasks on the application's worker pool,
/// answering through the responder; what touches a page (the registration and delivery
/// scripts) runs on the main thread.
class event_extension final : public extension {
public:
    [[nodiscard]] std::string_view name() const override { return event_extension_name; }
    /// Defines `__SHELL_EVENT_PLUGIN_INTERNALS__` with `unregisterListener`.
    [[nodiscard]] std::optional<std::string> page_script() const override;
    /// Takes the call's request; leaves `call` and `respond` untouched for other commands.
    [[nodiscard]] bool handle(command_call& call, bridge::invoke_responder& respond) override;
};

/// The event family as the application registers it.
[[nodiscard]] std::unique_ptr<extension> make_event_extension();

}  // namespace ormel::shell
