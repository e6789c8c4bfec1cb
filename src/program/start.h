#pragma once
// The start-up sequence once the start URL is chosen and the platform exists: the shell's
// builder with the opener extension and the main window as its setup hook, the manifest built on
// a thread with a large stack, the application over the platform, and its event loop. The
// program runs it as it is; a test build may adjust its steps.

#include <expected>
#include <functional>
#include <string_view>

#include "bridge/script_list.h"
#include "host/host.h"
#include "manifest/manifest.h"
#include "shell/app.h"
#include "shell/builder.h"
#include "support/error.h"
#include "url/url.h"

namespace ormel::program {

/// What a test build changes in the sequence; the program changes nothing.
struct start_adjustments {
    /// The operating system every page script names.
    std::string_view os_name = bridge::os_name;
    /// Runs on the builder once the opener and the main window's setup hook are in: it may add
    /// extensions, replace the setup hook or intercept the dispatch of page calls.
    std::function<void(shell::builder&)> builder;
    /// Runs on the manifest once built, before the application is.
    std::function<void(manifest::Manifest&)> manifest;
    /// Runs once the application is built, before its loop.
    std::function<void(shell::app&)> built;
};

/// Runs the sequence over `platform` for `start_url`. Returns the loop's exit status, or the
/// message that a failed start-up ends with.
[[nodiscard]] std::expected<int, support::error> start(host::host& platform, const url::url& start_url,
                                                       const start_adjustments& adjust = {});

}  // namespace ormel::program
