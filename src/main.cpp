// Ormel Desktop: choose the start URL, build the shell, run the event loop. Every start-up failure
// ends here: one line on standard error, then abort.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/gtk/gtk_host.h"
#include "launch_messages.h"
#include "main_window.h"
#include "manifest/manifest.h"
#include "opener/extension.h"
#include "rendering_path.h"
#include "shell/builder.h"
#include "shell/stack_thread.h"
#include "shell/startup_trace.h"
#include "start_url.h"

namespace {

[[noreturn]] void fatal(std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::abort();
}

}  // namespace

int main() {
    using namespace ormel;
    shell::trace::stage("main");

    // Before GTK starts and before any thread exists: the toolkit and the web engine read these
    // variables once, and setting them later would race with other threads' getenv.
    const auto rendering = rendering_path::choose(rendering_path::gpu_device_present(), start_url::process_environment);
    rendering_path::apply(rendering);

    auto start_url = start_url::select_start_url(start_url::process_environment, ORMEL_DEFAULT_APP_URL);
    if (!start_url) fatal(start_url.error().message);

    auto builder = shell::builder::create();
    if (!builder) fatal(builder.error().description);

    builder->add_extension(opener::make_extension());
    // The variables set above are the program's own: programs it hands links to start without
    // them, as they would from the desktop.
    std::vector<std::string> own_variables;
    for (const auto& v : rendering.to_set) own_variables.emplace_back(v.name);
    builder->set_setup([start_url = *start_url, own_variables = std::move(own_variables)](shell::app& app) {
        return main_window::create_main_window(app, start_url, own_variables);
    });

    // The manifest is built on a thread of its own with a large stack; start-up goes on only
    // with the finished record.
    std::optional<std::expected<std::unique_ptr<manifest::Manifest>, manifest::build_error>> built;
    if (auto ran = shell::run_on_large_stack([&built] { built = manifest::build(); }); !ran) {
        fatal(ran.error().description);
    }
    if (!built) fatal(launch_messages::build_failed("the manifest could not be built"));
    if (!*built) fatal(launch_messages::build_failed(built->error().description));
    shell::trace::stage("manifest built");

    host::gtk::gtk_host host("com.ormelcoaching.desktop", rendering.web_view_acceleration);
    auto app = std::move(*builder).build(std::move(**built), host);
    if (!app) fatal(launch_messages::build_failed(app.error().description));
    shell::trace::stage("application built");

    auto status = (*app)->run();
    if (!status) fatal(status.error().description);
    return *status;
}
