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
#include "manifest/manifest.h"
#include "opener/extension.h"
#include "policy/command_line.h"
#include "policy/start_url.h"
#include "program/main_window.h"
#include "shell/app.h"
#include "shell/builder.h"
#include "shell/stack_thread.h"
#include "support/startup_trace.h"

namespace {

[[noreturn]] void fatal(std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::abort();
}

// --version and --help answer on standard output and end the program before anything starts; an
// argument the program does not take ends it with the usual status of a usage error. What the
// toolkit takes is left in `toolkit_arguments`.
[[nodiscard]] std::optional<int> answer_command_line(int argc, char** argv, std::vector<std::string>& toolkit_arguments) {
    using namespace ormel;
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto read = policy::read_command_line(arguments);
    std::string text;
    switch (read.request) {
        case policy::start_request::run:
            toolkit_arguments.assign(read.arguments.begin(), read.arguments.end());
            return std::nullopt;
        case policy::start_request::refuse: {
            const std::string refusal = policy::refusal_text(read.arguments.front());
            std::fwrite(refusal.data(), 1, refusal.size(), stderr);
            return 2;
        }
        case policy::start_request::print_version: {
            const auto settings = manifest::make_settings();
            text = policy::version_text(settings.identity.product_name, settings.identity.version);
            break;
        }
        case policy::start_request::print_usage: text = policy::usage_text(); break;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// Before the start-up code of any library the program links runs (which takes tens of
// milliseconds): from then on a SIGTERM or SIGINT ends the program cleanly, once it runs its loop,
// and one that the ormel-desktop command held while the libraries were loading does too.
void hold_quit_signals_at_start() {
    ormel::host::gtk::gtk_host::hold_quit_signals();
}
[[gnu::used, gnu::section(".preinit_array")]] void (*const hold_quit_signals_entry)() = &hold_quit_signals_at_start;

}  // namespace

int main(int argc, char** argv) {
    using namespace ormel;
    trace::stage("main");
    std::vector<std::string> toolkit_arguments;
    if (const auto answered = answer_command_line(argc, argv, toolkit_arguments)) return *answered;

    // The start address is read first: the host then takes its variable out of the process
    // environment, so that no process the engine starts inherits it (it may carry a password,
    // and a large one would keep those processes from starting), nor a program a link is handed to.
    auto start_url = policy::select_start_url(process_environment, ORMEL_DEFAULT_APP_URL);

    // Then, before any thread exists: the platform settles how it renders, in the process
    // environment that the toolkit and the web engine read once.
    host::gtk::gtk_host host("com.ormelcoaching.desktop", {std::string(policy::app_url_variable)},
                             std::move(toolkit_arguments));
    if (!start_url) fatal(start_url.error().description);

    auto builder = shell::builder::create();
    if (!builder) fatal(builder.error().description);

    builder->add_extension(opener::make_extension());
    builder->set_setup([start_url = *start_url](shell::app& app) { return program::create_main_window(app, start_url); });

    // The manifest is built on a thread of its own with a large stack; start-up goes on only
    // with the finished record.
    std::optional<std::expected<std::unique_ptr<manifest::Manifest>, error>> built;
    if (auto ran = shell::run_on_large_stack([&built] { built = manifest::build(); }); !ran) {
        fatal(ran.error().description);
    }
    if (!built) fatal(shell::launch_failure_message("the manifest could not be built"));
    if (!*built) fatal(shell::launch_failure_message(built->error().description));
    trace::stage("manifest built");

    auto app = std::move(*builder).build(std::move(**built), host);
    if (!app) fatal(shell::launch_failure_message(app.error().description));
    trace::stage("application built");

    auto status = (*app)->run();
    if (!status) fatal(status.error().description);
    return *status;
}
