/*
 * Answers each call before returning, from a queue captured by reference. The fetch command is
 * compared first because it also starts with "plugin:" and would otherwise be refused by the
 * prefix branch.
 */
#include "bridge/dispatch_seam.h"

#include <utility>

namespace ormel::bridge {

dispatcher dispatch_until_authorized(channel_data_queue& queue) {
    return [&queue](invoke_request request, invoke_responder respond) {
        if (request.command == channel_fetch_command) {
            respond(fetch_channel_data(queue, request));
        } else if (request.command.starts_with("plugin:")) {
            respond(failure("Command " + request.command + " not allowed by ACL"));
        } else {
            respond(failure("Command " + request.command + " not found"));
        }
    };
}

}  // namespace ormel::bridge
