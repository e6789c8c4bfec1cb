#include "shell/event_extension.h"

#include <array>
#include <utility>

#include "bridge/event_arguments.h"
#include "bridge/event_id.h"
#include "bridge/event_scripts.h"
#include "shell/app.h"

namespace ormel::shell {
namespace {

const bridge::invoke_response null_answer = bridge::json_answer{"null"};

// Each runs on a worker with the calling web view's label and the call's arguments.
using command_body = void (*)(app&, std::string caller, bridge::invoke_body body, bridge::invoke_responder respond);

// Posts `work` to the main thread; a loop that has ended leaves the page's promise pending, as
// there is no page left to answer.
void on_main(app& a, host::task work) { static_cast<void>(a.post_to_main(std::move(work))); }

void listen(app& a, std::string caller, bridge::invoke_body body, bridge::invoke_responder respond) {
    auto args = bridge::read_listen_arguments(body, "listen");
    if (!args) return respond(bridge::failure(std::move(args.error())));
    const std::uint32_t id = bridge::process_event_ids().next();
    std::string script = bridge::listen_script(args->event, id, args->target, args->handler);
    on_main(a, [&a, caller = std::move(caller), args = std::move(*args), id, script = std::move(script),
                respond = std::move(respond)]() mutable {
        // The page has the record before the shell delivers to it.
        if (auto done = a.evaluate_script(caller, std::move(script)); !done) {
            return respond(bridge::failure(std::move(done.error().description)));
        }
        a.listeners().add(caller, args.event, {.id = id, .target = std::move(args.target)});
        respond(bridge::json_answer{std::to_string(id)});
    });
}

void unlisten(app& a, std::string caller, bridge::invoke_body body, bridge::invoke_responder respond) {
    auto args = bridge::read_unlisten_arguments(body, "unlisten");
    if (!args) return respond(bridge::failure(std::move(args.error())));
    a.listeners().remove(caller, args->event, args->event_id);
    respond(null_answer);
}

void emit_with(app& a, bridge::invoke_body body, bridge::invoke_responder respond, std::string_view command,
               bool with_target) {
    auto args = bridge::read_emit_arguments(body, command, with_target);
    if (!args) return respond(bridge::failure(std::move(args.error())));
    on_main(a, [&a, args = std::move(*args), respond = std::move(respond)]() mutable {
        auto done = a.emit(args.event, args.payload, bridge::event_filter::to_target(args.target));
        respond(done ? null_answer : bridge::failure(std::move(done.error().description)));
    });
}

void emit(app& a, std::string, bridge::invoke_body body, bridge::invoke_responder respond) {
    emit_with(a, std::move(body), std::move(respond), "emit", false);
}

void emit_to(app& a, std::string, bridge::invoke_body body, bridge::invoke_responder respond) {
    emit_with(a, std::move(body), std::move(respond), "emit_to", true);
}

struct command_row {
    std::string_view name;
    command_body body;
};

constexpr std::array<command_row, 4> commands{{
    {"listen", &listen},
    {"unlisten", &unlisten},
    {"emit", &emit},
    {"emit_to", &emit_to},
}};

}  // namespace

std::optional<std::string> event_extension::page_script() const { return bridge::event_plugin_script(); }

bool event_extension::handle(command_call& call, bridge::invoke_responder& respond) {
    for (const command_row& row : commands) {
        if (row.name != call.command) continue;
        app& a = call.application;
        a.tasks().submit([&a, body = row.body, caller = std::move(call.request.webview_label),
                          args = std::move(call.request.body), respond = std::move(respond)]() mutable {
            body(a, std::move(caller), std::move(args), std::move(respond));
        });
        return true;
    }
    return false;
}

std::unique_ptr<extension> make_event_extension() { return std::make_unique<event_extension>(); }

}  // namespace ormel::shell
