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

// What a command's task gets: the application, the calling web view's label and the arguments.
struct task_call {
    app& application;
    std::string caller;
    bridge::invoke_body body;
    bridge::invoke_responder respond;
};

// Posts `work` to the main thread; a loop that has ended leaves the page's promise pending, as
// there is no page left to answer.
void on_main(app& a, host::task work) { static_cast<void>(a.post_to_main(std::move(work))); }

void listen(task_call c) {
    auto args = bridge::read_listen_arguments(c.body, "listen");
    if (!args) return c.respond(bridge::failure(std::move(args.error().description)));
    const std::uint32_t id = bridge::process_event_ids().next();
    std::string script = bridge::listen_script(args->event, id, args->target, args->handler);
    app& a = c.application;
    on_main(a, [&a, caller = std::move(c.caller), args = std::move(*args), id, script = std::move(script),
                respond = std::move(c.respond)]() mutable {
        // The page has the record before the shell delivers to it.
        if (auto done = a.evaluate_script(caller, std::move(script)); !done) {
            return respond(bridge::failure(std::move(done.error().description)));
        }
        a.listeners().add(caller, args.event, {.id = id, .target = std::move(args.target)});
        respond(bridge::json_answer{std::to_string(id)});
    });
}

void unlisten(task_call c) {
    auto args = bridge::read_unlisten_arguments(c.body, "unlisten");
    if (!args) return c.respond(bridge::failure(std::move(args.error().description)));
    c.application.listeners().remove(c.caller, args->event, args->event_id);
    c.respond(null_answer);
}

void emit_with(task_call c, std::string_view command, bool with_target) {
    auto args = bridge::read_emit_arguments(c.body, command, with_target);
    if (!args) return c.respond(bridge::failure(std::move(args.error().description)));
    app& a = c.application;
    on_main(a, [&a, args = std::move(*args), respond = std::move(c.respond)]() mutable {
        auto done = a.emit(args.event, args.payload, bridge::event_filter::to_target(args.target));
        respond(done ? null_answer : bridge::failure(std::move(done.error().description)));
    });
}

void emit(task_call c) { emit_with(std::move(c), "emit", false); }
void emit_to(task_call c) { emit_with(std::move(c), "emit_to", true); }

// Every command reads its arguments on a worker; the call's request goes with the task.
template <void (*body)(task_call)>
void on_worker(command_call& call, bridge::invoke_responder& respond) {
    app& a = call.application;
    a.tasks().submit([c = task_call{.application = a,
                                    .caller = std::move(call.request.webview_label),
                                    .body = std::move(call.request.body),
                                    .respond = std::move(respond)}]() mutable { body(std::move(c)); });
}

constexpr std::array<command_row, 4> commands{{
    {"listen", &on_worker<&listen>},
    {"unlisten", &on_worker<&unlisten>},
    {"emit", &on_worker<&emit>},
    {"emit_to", &on_worker<&emit_to>},
}};

}  // namespace

event_extension::event_extension() : table_extension("event", commands) {}

std::optional<std::string> event_extension::page_script() const { return bridge::event_plugin_script(); }

std::unique_ptr<extension> make_event_extension() { return std::make_unique<event_extension>(); }

}  // namespace ormel::shell
