// The program's start-up with the real GTK host, in a test build whose capability grants the
// event family's four commands to the hosted origin (the start URL's), in every window and web
// view, so that a scenario can watch events reach a page's listeners in the real engine. The
// program's own capability grants nothing.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "host/gtk/gtk_host.h"
#include "manifest/manifest.h"
#include "manifest/permission_catalogue.h"
#include "policy/start_url.h"
#include "program/main_window.h"
#include "program/start.h"
#include "shell/builder.h"

namespace {

using namespace ormel;

[[noreturn]] void fail(std::string_view message) {
    std::fprintf(stderr, "events_probe: %.*s\n", static_cast<int>(message.size()), message.data());
    std::exit(2);
}

constexpr std::array<std::string_view, 4> granted{"plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit",
                                                  "plugin:event|emit_to"};

// The compiled-in catalogue with tables that let the hosted origin call the event family.
manifest::permission_authority granting_events(const url::url& start) {
    auto context = manifest::remote_context::compile(start.origin() + "/*");
    if (!context) fail("the start URL's origin does not make a URL pattern");
    manifest::resolved_tables tables;
    for (std::string_view key : granted) {
        tables.allowed_commands[std::string(key)].push_back(
            manifest::resolved_entry{*context, {"*"}, {"*"}, std::nullopt});
    }
    return manifest::permission_authority(manifest::make_permission_catalogue(), std::move(tables));
}

}  // namespace

int main() {
    auto start = policy::select_start_url(support::process_environment, "about:blank");
    if (!start) fail("ORMEL_APP_URL must name the page to load");

    host::gtk::gtk_host host("com.ormelcoaching.desktop");
    program::start_adjustments adjust;
    adjust.manifest = [&start](manifest::Manifest& manifest) { manifest.authority = granting_events(*start); };
    auto status = program::start(host, *start, adjust);
    if (!status) fail(status.error().description);
    return *status;
}
