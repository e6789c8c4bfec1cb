#pragma once
// The event family, registered under the name "event": pages listen for events, stop listening
// and send events to each other through its four commands, and get its page script.

#include <memory>
#include <optional>
#include <string>

#include "shell/command_table.h"

namespace ormel::shell {

/// Serves `listen`, `unlisten`, `emit` and `emit_to` as tasks on the application's worker pool,
/// answering through the responder; what touches a page (the registration and delivery
/// scripts) runs on the main thread. A served call's request is taken over by its task.
class event_extension final : public table_extension {
public:
    event_extension();
    /// Defines `__SHELL_EVENT_PLUGIN_INTERNALS__` with `unregisterListener`.
    [[nodiscard]] std::optional<std::string> page_script() const override;
};

/// The event family as the application registers it.
[[nodiscard]] std::unique_ptr<extension> make_event_extension();

}  // namespace ormel::shell
