#include "menu/application_menu.h"

#include <gio/gdesktopappinfo.h>
#include <glib.h>

#include <optional>
#include <string_view>

#include "gobject_ptr.h"

namespace ormel::menu {

std::string running_application_name(std::string_view application_id) {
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

std::expected<menu_bar, error> default_menu_for(const manifest::Manifest& manifest,
                                                std::string_view application_name) {
    const manifest::PackageIdentity& package = manifest.package;
    const std::string version = package.version.to_string();
    const auto& bundle = manifest.settings.bundle;
    const auto view = [](const std::optional<std::string>& s) -> std::optional<std::string_view> {
        if (!s) return std::nullopt;
        return std::string_view(*s);
    };
    return build_default_menu({package.name, version, application_name, view(bundle.copyright),
                               view(bundle.publisher)});
}

}  // namespace ormel::menu
