#pragma once
// The dispatcher in use while no command is authorized: it serves the channel fetch and refuses
// every other call with the text the page would get from authorization and routing.

#include "bridge/channel.h"
#include "bridge/invoke.h"

namespace ormel::bridge {

/// A dispatcher that answers at once through the responder: `plugin:__SHELL_CHANNEL__|fetch`
/// from `queue` (which must outlive it), any other "plugin:" command with the failure
/// "Command <key> not allowed by ACL", any other command with "Command <key> not found".
[[nodiscard]] dispatcher dispatch_until_authorized(channel_data_queue& queue);

}  // namespace ormel::bridge
