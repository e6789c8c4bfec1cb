// Light and dark appearance: GTK 4.8 on X11 does not read the desktop portal's colour scheme by
// itself, so the program reads it and tells GTK, which passes it on to the web views.
#include "host/gtk/appearance.h"

#include <gio/gio.h>

#include <memory>
#include <string_view>
#include <utility>

#include "host/gtk/gobject_ptr.h"
#include "host/gtk/guarded.h"

namespace ormel::host::gtk {
namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* settings_interface = "org.freedesktop.portal.Settings";
constexpr const char* appearance_namespace = "org.freedesktop.appearance";
constexpr const char* color_scheme_key = "color-scheme";
constexpr const char* follower_key = "ormel-appearance";
constexpr const char* prefer_dark_property = "gtk-application-prefer-dark-theme";

// The portal's colour-scheme values.
enum class color_scheme : guint32 { no_preference = 0, prefer_dark = 1, prefer_light = 2 };

[[nodiscard]] bool ends_with_dark(std::string_view name) {
    constexpr std::string_view suffixes[] = {"-dark", ":dark"};
    for (std::string_view s : suffixes) {
        if (name.size() >= s.size() &&
            g_ascii_strncasecmp(name.data() + name.size() - s.size(), s.data(), s.size()) == 0) {
            return true;
        }
    }
    return false;
}

class follower {
public:
    explicit follower(theme_listener listener)
        : m_listener(std::move(listener)),
          m_cancel(gobject_ptr<GCancellable>::adopt(g_cancellable_new())),
          m_settings(gtk_settings_get_default()),
          m_reported(current_theme()) {
        if (m_settings != nullptr) {
            g_object_get(m_settings, prefer_dark_property, &m_initial_prefer_dark, nullptr);
            m_prefer_dark_handler = g_signal_connect(m_settings, "notify::gtk-application-prefer-dark-theme",
                                                     G_CALLBACK(&follower::on_gtk_setting), this);
            m_theme_name_handler =
                g_signal_connect(m_settings, "notify::gtk-theme-name", G_CALLBACK(&follower::on_gtk_setting), this);
        }
        g_bus_get(G_BUS_TYPE_SESSION, m_cancel.get(), &follower::on_bus, this);
    }

    ~follower() {
        g_cancellable_cancel(m_cancel.get());
        if (m_name_watch != 0) g_bus_unwatch_name(m_name_watch);
        if (m_bus && m_subscription != 0) g_dbus_connection_signal_unsubscribe(m_bus.get(), m_subscription);
        if (m_settings != nullptr) {
            if (m_prefer_dark_handler != 0) g_signal_handler_disconnect(m_settings, m_prefer_dark_handler);
            if (m_theme_name_handler != 0) g_signal_handler_disconnect(m_settings, m_theme_name_handler);
        }
    }

    follower(const follower&) = delete;
    follower& operator=(const follower&) = delete;

private:
    // No session bus means no portal: GTK's own settings are all there is to follow.
    static void on_bus(GObject*, GAsyncResult* result, gpointer self) {
        guarded([&] {
            GError* err = nullptr;
            GDBusConnection* bus = g_bus_get_finish(result, &err);
            if (bus == nullptr) {
                // A cancelled call may come after the follower is gone: `self` is not touched then.
                g_clear_error(&err);
                return;
            }
            static_cast<follower*>(self)->watch_portal(gobject_ptr<GDBusConnection>::adopt(bus));
        });
    }

    void watch_portal(gobject_ptr<GDBusConnection> bus) {
        m_bus = std::move(bus);
        // Subscribed before the first read, so that no change falls between the two. Only the
        // portal's own signals count: the sender is its bus name, whose owner GDBus tracks.
        m_subscription = g_dbus_connection_signal_subscribe(
            m_bus.get(), portal_name, settings_interface, "SettingChanged", portal_path, appearance_namespace,
            G_DBUS_SIGNAL_FLAGS_MATCH_ARG0_NAMESPACE, &follower::on_setting_changed, this, nullptr);
        // The portal is read whenever it is (or comes) on the bus, but never started for us: the
        // desktop starts it when it has one, and starting it here would only slow the launch.
        m_name_watch = g_bus_watch_name_on_connection(m_bus.get(), portal_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                      &follower::on_portal_appeared, nullptr, this, nullptr);
    }

    static void on_portal_appeared(GDBusConnection* bus, const char*, const char*, gpointer self) {
        guarded([&] {
            auto* f = static_cast<follower*>(self);
            g_dbus_connection_call(bus, portal_name, portal_path, settings_interface, "Read",
                                   g_variant_new("(ss)", appearance_namespace, color_scheme_key), G_VARIANT_TYPE("(v)"),
                                   G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, f->m_cancel.get(), &follower::on_read, self);
        });
    }

    static void on_read(GObject* bus, GAsyncResult* result, gpointer self) {
        guarded([&] {
            GError* err = nullptr;
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &err);
            if (reply == nullptr) {
                // No portal, or one without appearance settings: GTK keeps its own.
                g_clear_error(&err);
                return;
            }
            auto* f = static_cast<follower*>(self);
            GVariant* value = nullptr;
            g_variant_get(reply, "(v)", &value);
            if (!f->m_changed_by_signal) f->apply(value);
            g_variant_unref(value);
            g_variant_unref(reply);
        });
    }

    static void on_setting_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                                   GVariant* parameters, gpointer self) {
        guarded([&] {
            if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
            const char* ns = nullptr;
            const char* key = nullptr;
            GVariant* value = nullptr;
            g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
            if (std::string_view(ns) == appearance_namespace && std::string_view(key) == color_scheme_key) {
                auto* f = static_cast<follower*>(self);
                f->m_changed_by_signal = true;
                f->apply(value);
            }
            g_variant_unref(value);
        });
    }

    // Older portals wrap the value in one more variant than newer ones.
    void apply(GVariant* value) {
        GVariant* v = g_variant_ref(value);
        while (g_variant_is_of_type(v, G_VARIANT_TYPE_VARIANT)) {
            GVariant* inner = g_variant_get_variant(v);
            g_variant_unref(v);
            v = inner;
        }
        if (g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32) && m_settings != nullptr) {
            gboolean prefer_dark = m_initial_prefer_dark;
            switch (static_cast<color_scheme>(g_variant_get_uint32(v))) {
                case color_scheme::prefer_dark: prefer_dark = TRUE; break;
                case color_scheme::prefer_light: prefer_dark = FALSE; break;
                // No preference: what GTK's own settings said before the portal spoke.
                case color_scheme::no_preference: break;
                default: break;
            }
            g_object_set(m_settings, prefer_dark_property, prefer_dark, nullptr);
        }
        g_variant_unref(v);
    }

    static void on_gtk_setting(GObject*, GParamSpec*, gpointer self) {
        auto* f = static_cast<follower*>(self);
        const theme now = current_theme();
        if (now == f->m_reported) return;
        f->m_reported = now;
        if (!f->m_listener) return;
        guarded([&] { f->m_listener(now); });
    }

    theme_listener m_listener;
    gobject_ptr<GCancellable> m_cancel;
    gobject_ptr<GDBusConnection> m_bus;
    guint m_subscription = 0;
    guint m_name_watch = 0;
    GtkSettings* m_settings;  // GTK's default settings, alive as long as the display
    gboolean m_initial_prefer_dark = FALSE;
    gulong m_prefer_dark_handler = 0;
    gulong m_theme_name_handler = 0;
    bool m_changed_by_signal = false;
    theme m_reported;
};

}  // namespace

theme current_theme() {
    GtkSettings* settings = gtk_settings_get_default();
    if (settings == nullptr) return theme::light;
    gboolean prefer_dark = FALSE;
    char* name = nullptr;
    g_object_get(settings, prefer_dark_property, &prefer_dark, "gtk-theme-name", &name, nullptr);
    const std::unique_ptr<char, decltype(&g_free)> owned_name(name, &g_free);
    const bool dark = prefer_dark == TRUE || (name != nullptr && ends_with_dark(name));
    return dark ? theme::dark : theme::light;
}

void follow_desktop_appearance(GtkApplication* app, theme_listener listener) {
    if (app == nullptr || g_object_get_data(G_OBJECT(app), follower_key) != nullptr) return;
    auto f = std::make_unique<follower>(std::move(listener));
    g_object_set_data_full(G_OBJECT(app), follower_key, f.release(),
                           [](gpointer p) { delete static_cast<follower*>(p); });
}

}  // namespace ormel::host::gtk
