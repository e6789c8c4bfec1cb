#include "opener/opener.h"

#include <gio/gio.h>

#include <memory>
#include <string>

#include "gobject_ptr.h"
#include "url/code_points.h"

namespace ormel::opener {
namespace {

struct error_free {
    void operator()(GError* error) const { g_error_free(error); }
};
using error_ptr = std::unique_ptr<GError, error_free>;

// A launch context only where something is withheld: without one GIO starts the handler with
// this process's environment, as before.
[[nodiscard]] gobject_ptr<GAppLaunchContext> context_without(std::span<const std::string> withheld) {
    if (withheld.empty()) return {};
    auto context = gobject_ptr<GAppLaunchContext>::adopt(g_app_launch_context_new());
    for (const auto& name : withheld) g_app_launch_context_unsetenv(context.get(), name.c_str());
    return context;
}

// RFC 3986: scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), then ":". A text that passes
// starts with a letter, so no handler can mistake it for one of its options.
[[nodiscard]] bool begins_with_scheme(std::string_view text) {
    if (text.empty() || !url::is_ascii_alpha(text.front())) return false;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ':') return true;
        if (!url::is_ascii_alphanumeric(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

[[nodiscard]] std::unexpected<open_error> failure(std::string_view target, std::string_view why) {
    return std::unexpected(
        open_error{"Cannot open \"" + std::string(target) + "\": " + std::string(why)});
}

}  // namespace

std::expected<void, open_error> open_url(std::string_view target, std::span<const std::string> withheld) {
    if (!begins_with_scheme(target)) return failure(target, "not an absolute URL");
    // GIO wants a C string; a NUL inside would silently cut the address short.
    if (target.find('\0') != std::string_view::npos) {
        return failure(target, "the address contains a NUL character");
    }
    const std::string uri(target);
    // The default handler comes from the user's mimeapps.list (or the desktop portal inside a
    // sandbox). GIO quotes the address into the handler's command line as exactly one argument,
    // runs no shell, and returns once the handler is started.
    const auto context = context_without(withheld);
    GError* raw_error = nullptr;
    if (g_app_info_launch_default_for_uri(uri.c_str(), context.get(), &raw_error)) return {};
    const error_ptr error(raw_error);
    return failure(target, error ? error->message : "the default handler failed");
}

}  // namespace ormel::opener
