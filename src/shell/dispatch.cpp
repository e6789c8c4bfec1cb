/*
 * Takes one page call from its command key to an answer. The caller's origin, the key and the
 * window and web view labels decide access, and a refusal goes out before any extension is looked
 * up. Each early exit answers and returns; after the lookup, the answer belongs to the extension's
 * handle() unless that returns false.
 */
#include "shell/dispatch.h"

#include <string>
#include <utility>

#include "bridge/authorization.h"
#include "shell/app.h"
#include "shell/extension.h"

namespace ormel::shell {

void dispatch(app& application, bridge::invoke_request request, bridge::invoke_responder respond) {
    const manifest::permission_authority& authority = application.manifest().authority;
    const bridge::caller_origin origin = bridge::classify_caller(request.caller);
    bridge::access_result access = bridge::resolve_access(
        authority, request.command, {.window = request.window_label, .webview = request.webview_label}, origin);

    // No value means the key names no extension; the refusal check still comes first and is told
    // so.
    const auto parts = bridge::split_command_key(request.command);
    if (auto refusal =
            bridge::permission_refusal(request.command, parts.has_value(), authority.has_app_manifest(), access)) {
        respond(bridge::failure(std::move(*refusal)));
        return;
    }
    if (!parts) {
        // The program registers no commands of its own.
        respond(bridge::failure(bridge::missing_command_text(request.command)));
        return;
    }
    extension* target = application.find_extension(parts->extension);
    if (!target) {
        respond(bridge::failure(bridge::missing_extension_text(parts->extension)));
        return;
    }
    // Kept apart from the request, which the call takes over and the extension may consume.
    const std::string command(parts->command);
    // `command` is a view of the local string above, so an extension that answers after this
    // function returns must copy it.
    command_call call{
        .application = application,
        .command = command,
        .request = std::move(request),
        .access = access ? std::move(*access) : std::vector<manifest::resolved_entry>{},
    };
    // False promises that `respond` is untouched, so it can still answer here.
    if (!target->handle(call, respond)) respond(bridge::failure(bridge::missing_command_text(command)));
}

bridge::dispatcher dispatcher_for(app& application) {
    return [&application](bridge::invoke_request request, bridge::invoke_responder respond) {
        dispatch(application, std::move(request), std::move(respond));
    };
}

}  // namespace ormel::shell
