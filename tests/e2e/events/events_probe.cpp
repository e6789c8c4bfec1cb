// The program's start-up with the real GTK host and the event family, in a test build whose page
// calls of the event family reach the family (every other call goes to the shell's own dispatch),
// so that a scenario can watch events reach a page's listeners in the real engine.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>

#include "bridge/invoke.h"
#include "host/gtk/gtk_host.h"
#include "manifest/manifest.h"
#include "opener/extension.h"
#include "policy/main_window.h"
#include "policy/start_url.h"
#include "shell/builder.h"
#include "shell/event_extension.h"

namespace {

using namespace ormel;

[[noreturn]] void fail(std::string_view message) {
    std::fprintf(stderr, "events_probe: %.*s\n", static_cast<int>(message.size()), message.data());
    std::exit(2);
}

constexpr std::string_view prefix = "plugin:event|";

// Filled in once the application exists; page calls come only after that.
struct route {
    shell::app* app = nullptr;
    shell::extension* family = nullptr;
};

}  // namespace

int main() {
    auto start = policy::select_start_url(process_environment, "about:blank");
    if (!start) fail("ORMEL_APP_URL must name the page to load");

    host::gtk::gtk_host host("com.ormelcoaching.desktop");
    auto builder = shell::builder::create();
    if (!builder) fail(builder.error().description);

    builder->add_extension(opener::make_extension());
    auto family = shell::make_event_extension();
    auto to_family = std::make_shared<route>();
    to_family->family = family.get();
    builder->add_extension(std::move(family));
    builder->intercept_dispatch([to_family](bridge::dispatcher shell_dispatch) -> bridge::dispatcher {
        return [to_family, shell_dispatch](bridge::invoke_request request, bridge::invoke_responder respond) {
            if (!request.command.starts_with(prefix) || to_family->app == nullptr) {
                return shell_dispatch(std::move(request), std::move(respond));
            }
            const std::string command = request.command.substr(prefix.size());
            std::string window = request.webview_label;  // each window's web view has its label
            shell::command_call call{.application = *to_family->app,
                                     .command = command,
                                     .request = std::move(request),
                                     .window_label = std::move(window),
                                     .access = {}};
            if (!to_family->family->handle(call, respond)) {
                respond(bridge::failure("no event command " + command));
            }
        };
    });
    builder->set_setup([start = *start](shell::app& app) { return policy::create_main_window(app, start); });

    auto manifest = manifest::build();
    if (!manifest) fail(manifest.error().description);
    auto app = std::move(*builder).build(std::move(*manifest), host);
    if (!app) fail(app.error().description);
    to_family->app = app->get();
    auto status = (*app)->run();
    if (!status) fail(status.error().description);
    return *status;
}
