#pragma once
// The dispatch of page calls: every call whose invoke key has matched is classified, resolved
// against the capability tables, then refused or handed to the extension that serves it.

#include "bridge/invoke.h"

namespace ormel::shell {

class app;

/// Authorizes and routes one call of `application`'s pages, answering through `respond` exactly
/// once: "Command <key> not allowed by ACL" when an extension command (or an application command,
/// when the application has a permission manifest) is not granted, the channel fetch excepted;
/// "plugin <name> not found" when no extension has the name; "Command <command> not found" when
/// the extension has no such command; "Command <key> not found" for an application command, as
/// the program has none. Otherwise the extension answers. Call on the main thread.
void dispatch(app& application, bridge::invoke_request request, bridge::invoke_responder respond);

/// A dispatcher that calls dispatch() for `application`, which must outlive it.
[[nodiscard]] bridge::dispatcher dispatcher_for(app& application);

}  // namespace ormel::shell
