// The window icon on GTK 4: a name looked up in the icon theme. The pictures are compiled in as
// resources (see src/manifest/content.cmake), so the icon shows without an installed theme file.
#include <mutex>
#include <string>

#include "host/gtk/gtk_host.h"

// From the resource bundle glib-compile-resources makes at build time.
extern "C" void ormel_window_icons_register_resource(void);

namespace ormel::host::gtk {

namespace {

// Laid out like the hicolor theme: <path>/32x32/apps/<name>.png and so on.
constexpr const char* icon_resource_path = "/com/ormelcoaching/desktop/icons";

void register_icon_resources() {
    static std::once_flag once;
    std::call_once(once, [] { ormel_window_icons_register_resource(); });
}

}  // namespace

void gtk_host::set_window_icon(const window_icon& icon) {
    register_icon_resources();
    // GtkApplication adds "<its resource base path>/icons/" to the theme at start-up, so only
    // another path needs adding. That is decided from the path alone: any call on the theme
    // loads the whole theme, here on the way to the first page, where the window's realize
    // loads it later anyway.
    const char* base = g_application_get_resource_base_path(G_APPLICATION(application()));
    const bool added_by_application = base != nullptr && std::string(base) + "/icons" == icon_resource_path;
    if (GdkDisplay* display = gdk_display_get_default(); display != nullptr && !added_by_application) {
        gtk_icon_theme_add_resource_path(gtk_icon_theme_get_for_display(display), icon_resource_path);
    }
    // The pixels serve platforms that take them; GTK 4 draws the same picture from the theme.
    gtk_window_set_default_icon_name(icon.name.c_str());
}

}  // namespace ormel::host::gtk
