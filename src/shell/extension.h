#pragma once
// An extension: a named unit that brings page commands, a page script and a navigation hook.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/invoke.h"
#include "manifest/permission_authority.h"
#include "url/url.h"

namespace ormel::shell {

class app;

/// One page call that authorization has let through to an extension's command.
struct command_call {
    app& application;
    std::string_view command;        ///< the command name, without "plugin:<name>|"
    bridge::invoke_request request;  ///< the call as the page made it, with where it came from
    /// The entries that allowed the call, in table order; empty when it needed none (the channel fetch).
    std::vector<manifest::resolved_entry> access;
};

class extension {
public:
    virtual ~extension() = default;

    /// The name pages use in command keys ("plugin:" + name + "|" + command).
    [[nodiscard]] virtual std::string_view name() const = 0;

    /// The script this extension injects at the start of every main-frame document, if any.
    [[nodiscard]] virtual std::optional<std::string> page_script() const { return std::nullopt; }

    /// Asked for every navigation that the web view's own callback has allowed; false cancels it.
    [[nodiscard]] virtual bool allows_navigation(const url::url& /*target*/) const { return true; }

    /// Serves `call` when this extension has its command, answering through `respond` exactly
    /// once (now, or later from any thread); returns false, leaving `respond` untouched, when it
    /// has no such command. Called on the main thread.
    [[nodiscard]] virtual bool handle(command_call& /*call*/, bridge::invoke_responder& /*respond*/) { return false; }
};

}  // namespace ormel::shell
