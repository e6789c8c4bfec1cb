#include "program/start.h"

#include <memory>
#include <optional>
#include <utility>

#include "opener/extension.h"
#include "policy/session_languages.h"
#include "program/main_window.h"
#include "shell/stack_thread.h"
#include "support/startup_trace.h"

namespace ormel::program {

std::expected<int, support::error> start(host::host& platform, const url::url& start_url,
                                         const start_adjustments& adjust) {
    // Before any window: the pages' spelling and the languages they are told follow the session.
    platform.set_languages(policy::session_languages_from(support::process_environment));
    auto builder = shell::builder::create(bridge::system_entropy, adjust.os_name);
    if (!builder) return std::unexpected(std::move(builder.error()));

    builder->add_extension(opener::make_extension());
    builder->set_setup([start_url](shell::app& app) { return create_main_window(app, start_url); });
    if (adjust.builder) adjust.builder(*builder);

    // The manifest is built on a thread of its own with a large stack; start-up goes on only
    // with the finished record.
    std::optional<std::expected<std::unique_ptr<manifest::Manifest>, support::error>> built;
    if (auto ran = shell::run_on_large_stack([&built] { built = manifest::build(); }); !ran) {
        return std::unexpected(std::move(ran.error()));
    }
    if (!built)
        return std::unexpected(support::error{shell::launch_failure_message("the manifest could not be built")});
    if (!*built) return std::unexpected(support::error{shell::launch_failure_message(built->error().description)});
    support::trace::stage("manifest built");
    if (adjust.manifest) adjust.manifest(***built);

    auto app = std::move(*builder).build(std::move(**built), platform);
    if (!app) return std::unexpected(support::error{shell::launch_failure_message(app.error().description)});
    support::trace::stage("application built");
    if (adjust.built) adjust.built(**app);

    return (*app)->run();
}

}  // namespace ormel::program
