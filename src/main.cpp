// Ormel Desktop: choose the start URL, build the shell, run the event loop. Every start-up failure
// ends here: one line on standard error, then abort.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/gtk/catalogue.h"
#include "host/gtk/gtk_host.h"
#include "manifest/manifest.h"
#include "policy/command_line.h"
#include "policy/start_url.h"
#include "program/start.h"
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
[[nodiscard]] std::optional<int> answer_command_line(int argc, char** argv,
                                                     std::vector<std::string>& toolkit_arguments) {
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
        case policy::start_request::print_usage: text = policy::usage_text(&host::gtk::translate); break;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// Before the start-up code of any library the program links runs (which takes tens of
// milliseconds): from then on a SIGTERM or SIGINT ends the program cleanly, once it runs its loop,
// and one that the ormel-desktop command held while the libraries were loading does too.
void hold_quit_signals_at_start() { ormel::host::gtk::gtk_host::hold_quit_signals(); }
[[gnu::used, gnu::section(".preinit_array")]] void (*const hold_quit_signals_entry)() = &hold_quit_signals_at_start;

}  // namespace

int main(int argc, char** argv) {
    using namespace ormel;
    support::trace::stage("main");
    std::vector<std::string> toolkit_arguments;
    if (const auto answered = answer_command_line(argc, argv, toolkit_arguments)) return *answered;

    // The start address is read first: the host then takes its variable out of the process
    // environment, so that no process the engine starts inherits it (it may carry a password,
    // and a large one would keep those processes from starting), nor a program a link is handed to.
    auto start_url = policy::select_start_url(support::process_environment, ORMEL_DEFAULT_APP_URL);

    // Then, before any thread exists: the platform settles how it renders, in the process
    // environment that the toolkit and the web engine read once.
    host::gtk::gtk_host host("com.ormelcoaching.desktop", {std::string(policy::app_url_variable)},
                             std::move(toolkit_arguments));
    if (!start_url) fatal(start_url.error().description);

    auto status = program::start(host, *start_url);
    if (!status) fatal(status.error().description);
    return *status;
}
