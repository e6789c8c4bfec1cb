#include "host/gtk/desktop.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <array>
#include <memory>
#include <string>

#include "host/gtk/catalogue.h"
#include "host/gtk/gobject_ptr.h"
#include "support/placeholders.h"
#include "support/translation.h"
#include "url/code_points.h"

namespace ormel::host::gtk {
namespace {

struct error_free {
    void operator()(GError* error) const { g_error_free(error); }
};
using error_ptr = std::unique_ptr<GError, error_free>;

// The variables by which a desktop hands a program its launch's activation token. The one this
// process was started with is spent on its own window; a handler must come forward with a token
// of its own (`launch` gives it one where the display can) or none.
constexpr std::array<const char*, 2> launch_token_variables{"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"};

[[nodiscard]] gobject_ptr<GAppLaunchContext> context_without(std::span<const std::string> withheld,
                                                             GAppLaunchContext* launch) {
    auto context = launch != nullptr ? gobject_ptr<GAppLaunchContext>::ref(launch)
                                     : gobject_ptr<GAppLaunchContext>::adopt(g_app_launch_context_new());
    for (const char* name : launch_token_variables) g_app_launch_context_unsetenv(context.get(), name);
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

// The user reads the failure in a notice over the page: the start of the address says which link
// it was, and laying out the whole of an over-long one (one over 128 KiB gets this far, to fail
// in exec) holds the window for seconds.
constexpr std::size_t shown_address_bytes = 200;

[[nodiscard]] std::string shown_address(std::string_view target) {
    if (target.size() <= shown_address_bytes) return std::string(target);
    std::size_t cut = shown_address_bytes;
    while (cut > 0 && (static_cast<unsigned char>(target[cut]) & 0xC0) == 0x80) --cut;  // not inside a UTF-8 sequence
    return std::string(target.substr(0, cut)) + "\u2026";
}

using support::translatable;

// The user reads these in a notice: in the session's language.
[[nodiscard]] std::unexpected<support::error> failure(std::string_view target, std::string_view why) {
    const std::string sentence = translate(translatable("Cannot open \"{address}\": {reason}"));
    const std::string address = shown_address(target);
    const support::placeholder_value slots[] = {{"{address}", address}, {"{reason}", why}};
    return std::unexpected(support::error{support::fill_placeholders(sentence, slots)});
}

}  // namespace

std::expected<void, support::error> open_with_default_handler(std::string_view target,
                                                              std::span<const std::string> withheld,
                                                              GAppLaunchContext* launch) {
    if (!begins_with_scheme(target)) return failure(target, translate(translatable("not an absolute URL")));
    // GIO wants a C string; a NUL inside would silently cut the address short.
    if (target.find('\0') != std::string_view::npos) {
        return failure(target, translate(translatable("the address contains a NUL character")));
    }
    const std::string uri(target);
    // The default handler comes from the user's mimeapps.list (or the desktop portal inside a
    // sandbox). GIO quotes the address into the handler's command line as exactly one argument,
    // runs no shell, and returns once the handler is started.
    const auto context = context_without(withheld, launch);
    GError* raw_error = nullptr;
    if (g_app_info_launch_default_for_uri(uri.c_str(), context.get(), &raw_error)) return {};
    const error_ptr error(raw_error);
    // GIO's word for "nothing is set up for this scheme" says nothing a user could act on.
    if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED)) {
        const std::string_view scheme = target.substr(0, target.find(':'));
        return std::unexpected(ormel::support::error{support::fill_placeholder(
            translate(translatable("No application is set up to open {scheme}: links")), "{scheme}", scheme)});
    }
    return failure(target, error ? std::string(error->message) : translate(translatable("the default handler failed")));
}

std::string desktop_name(std::string_view application_id) {
    // GLib falls back to the program name when no application name was set; that fallback is a
    // file name, not a name the desktop shows, so it does not count.
    const char* set_name = g_get_application_name();
    const char* program = g_get_prgname();
    if (set_name != nullptr && (program == nullptr || std::string_view(set_name) != program)) return set_name;

    if (application_id.empty()) return {};
    const std::string desktop_id = std::string(application_id) + ".desktop";
    const auto entry = gobject_ptr<GDesktopAppInfo>::adopt(g_desktop_app_info_new(desktop_id.c_str()));
    if (!entry) return {};
    const char* name = g_app_info_get_name(G_APP_INFO(entry.get()));  // localized by the entry's Name[xx]
    return name != nullptr ? name : "";
}

std::string accelerator_text(const menu::shortcut& combination) {
    struct name {
        menu::modifier bit;
        std::string_view text;
    };
    static constexpr std::array<name, 4> names{{
        {menu::modifier::primary, "<Primary>"},
        {menu::modifier::control, "<Control>"},
        {menu::modifier::shift, "<Shift>"},
        {menu::modifier::alt, "<Alt>"},
    }};
    std::string text;
    for (const name& n : names) {
        if (menu::has(combination.modifiers, n.bit)) text += n.text;
    }
    text += combination.key;
    return text;
}

}  // namespace ormel::host::gtk
