// Native windows: creation, the content-area size, centring, and the window-state requests.
#include <algorithm>

#include "host/gtk/gtk_host.h"
#include "host/gtk/guarded.h"
#include "support/startup_trace.h"

// Xlib last: its macros (None, Status, Bool...) would clash with the headers above.
#include <gdk/x11/gdkx.h>

namespace ormel::host::gtk {

namespace {

// The height that the window shows above or below the web view: a menu bar that GtkApplication
// puts into the window, or one another file of the adapter puts beside the view.
int chrome_height(GtkWidget* window, GtkWidget* content, GtkWidget* view, int width) {
    int extra = 0;
    const auto add = [&](GtkWidget* parent, GtkWidget* skip) {
        for (GtkWidget* child = gtk_widget_get_first_child(parent); child != nullptr;
             child = gtk_widget_get_next_sibling(child)) {
            if (child == skip || !gtk_widget_get_visible(child) || GTK_IS_NATIVE(child)) continue;
            int minimum = 0;
            int natural = 0;
            gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, width, &minimum, &natural, nullptr, nullptr);
            extra += natural;
        }
    };
    add(window, content);
    add(content, view);
    return extra;
}

// GTK 4 has no call to place a window. On X11 the program moves its own window to the centre of
// the monitor, and marks the position as asked for, since a window manager ignores a move made
// before mapping otherwise. Elsewhere (Wayland) placement is the compositor's.
void centre_on_x11(GtkWindow* window) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    if (surface == nullptr) return;
    GdkDisplay* display = gdk_surface_get_display(surface);
    if (!GDK_IS_X11_DISPLAY(display)) return;
    GdkMonitor* monitor = gdk_display_get_monitor_at_surface(display, surface);
    if (monitor == nullptr) {
        GListModel* monitors = gdk_display_get_monitors(display);
        if (g_list_model_get_n_items(monitors) == 0) return;
        monitor = GDK_MONITOR(g_list_model_get_item(monitors, 0));
        g_object_unref(monitor);  // the display keeps its monitors
    }
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    // At realize time the surface still reports 1x1; the default size is what will be mapped.
    int width = 0;
    int height = 0;
    gtk_window_get_default_size(window, &width, &height);
    const int scale = gdk_surface_get_scale_factor(surface);
    const int x = (area.x + std::max(0, (area.width - width) / 2)) * scale;
    const int y = (area.y + std::max(0, (area.height - height) / 2)) * scale;

    Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    const Window xid = gdk_x11_surface_get_xid(surface);
    XSizeHints* hints = XAllocSizeHints();
    if (hints != nullptr) {
        long supplied = 0;
        XGetWMNormalHints(xdisplay, xid, hints, &supplied);
        hints->flags |= USPosition | PPosition;
        hints->x = x;
        hints->y = y;
        XSetWMNormalHints(xdisplay, xid, hints);
        XFree(hints);
    }
    XMoveWindow(xdisplay, xid, x, y);
}

void on_realize(GtkWidget* widget, gpointer data) {
    guarded([&] {
        auto* entry = static_cast<view_entry*>(data);
        GtkWidget* content = entry->content_box;
        const auto inner = entry->window.inner_size;
        // The content area is the web view: whatever the window shows besides it is added on top.
        const int extra = chrome_height(widget, content, gtk_widget_get_parent(GTK_WIDGET(entry->view)), inner.width);
        gtk_window_set_default_size(GTK_WINDOW(widget), inner.width, inner.height + extra);
        if (entry->window.centered) centre_on_x11(GTK_WINDOW(widget));
        support::trace::stage("window realized");
    });
}

#ifdef ORMEL_STARTUP_TRACE
void on_first_frame(GdkFrameClock* clock, gpointer) {
    support::trace::stage("window first frame");
    g_signal_handlers_disconnect_by_func(clock, reinterpret_cast<gpointer>(&on_first_frame), nullptr);
}
#endif

void on_map([[maybe_unused]] GtkWidget* widget, gpointer) {
    guarded([&] {
        support::trace::stage("window mapped");
#ifdef ORMEL_STARTUP_TRACE
        if (GdkFrameClock* clock = gtk_widget_get_frame_clock(widget)) {
            g_signal_connect(clock, "after-paint", G_CALLBACK(on_first_frame), nullptr);
        }
#endif
    });
}

gboolean on_close_request(GtkWindow*, gpointer data) {
    auto* entry = static_cast<view_entry*>(data);
    if (!entry->events.on_close_requested) return FALSE;
    // TRUE keeps the window open; a failing callback lets it close, as without one.
    return guarded(FALSE, [entry] { return entry->events.on_close_requested() ? FALSE : TRUE; });
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* entry = static_cast<view_entry*>(data);
    detach_window_reports(*entry);
    detach_page_reports(*entry);
    if (entry->view != nullptr) g_signal_handlers_disconnect_by_data(entry->view, entry);
    if (entry->content) g_signal_handlers_disconnect_by_data(entry->content.get(), entry);
    g_signal_handlers_disconnect_by_data(entry->native_window, entry);
    auto on_destroyed = std::move(entry->events.on_destroyed);
    entry->host->forget(entry);  // `entry` is gone from here on
    if (on_destroyed) guarded([&on_destroyed] { on_destroyed(); });
}

}  // namespace

std::expected<void, support::error> make_window(view_entry& entry, WebKitWebView* view) {
    GtkWidget* window = gtk_application_window_new(entry.host->application());
    if (window == nullptr) return std::unexpected(support::error{"the native window could not be created"});
    entry.native_window = GTK_WINDOW(window);
    gtk_window_set_title(GTK_WINDOW(window), entry.window.title.c_str());
    gtk_window_set_resizable(GTK_WINDOW(window), entry.window.resizable);
    // GTK 4 has no maximum size: a maximum inner size is not enforced here.

    // The view, under the layer of its notices, fills a content box that tells the core each new
    // size of it.
    gtk_widget_set_hexpand(GTK_WIDGET(view), TRUE);
    gtk_widget_set_vexpand(GTK_WIDGET(view), TRUE);
    if (entry.window.min_inner_size) {
        // The view's own size request is the minimum content size; GTK adds the menu bar to it
        // in the hints it gives the window manager.
        gtk_widget_set_size_request(GTK_WIDGET(view), entry.window.min_inner_size->width,
                                    entry.window.min_inner_size->height);
    }
    gtk_window_set_child(GTK_WINDOW(window), make_content_box(entry, wrap_for_notices(GTK_WIDGET(view))));

    gtk_window_set_default_size(GTK_WINDOW(window), entry.window.inner_size.width, entry.window.inner_size.height);
    g_signal_connect_after(window, "realize", G_CALLBACK(on_realize), &entry);
    g_signal_connect(window, "map", G_CALLBACK(on_map), &entry);
    g_signal_connect(window, "close-request", G_CALLBACK(on_close_request), &entry);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), &entry);
    attach_window_reports(entry);
    return {};
}

std::expected<void, support::error> gtk_host::create_window(window_options window, webview_options webview,
                                                            window_events events) {
    support::trace::stage("window requested");
    auto entry = std::make_unique<view_entry>();
    entry->host = this;
    entry->window = std::move(window);
    entry->webview_label = std::move(webview.label);
    entry->on_navigation = std::move(webview.on_navigation);
    entry->on_new_window = std::move(webview.on_new_window);
    entry->on_media_request = std::move(webview.on_media_request);
    entry->on_notification_request = std::move(webview.on_notification_request);
    entry->on_channel_message = std::move(webview.on_channel_message);
    entry->on_document_started = std::move(webview.on_document_started);
    entry->on_process_ended = std::move(webview.on_process_ended);
    entry->on_load_failed = std::move(webview.on_load_failed);
    entry->on_network_changed = std::move(webview.on_network_changed);
    entry->on_user_navigation = std::move(webview.on_user_navigation);
    entry->on_history_button = std::move(webview.on_history_button);
    entry->on_drag = std::move(webview.on_drag);
    entry->events = std::move(events);

    auto view = make_web_view(*entry, webview.scripts);
    if (!view) return std::unexpected(std::move(view.error()));
    entry->view_ref = gobject_ptr<WebKitWebView>::adopt(*view);
    entry->view = entry->view_ref.get();
    attach_policy(*entry);
    attach_web_view_behaviours(*this, *entry);
    attach_web_view_input(*entry);
    view_entry& e = *m_views.emplace_back(std::move(entry));

    // The page is asked for as soon as its decisions are in place: the engine starts its web
    // process and the request while the window and its menu bar are still being made.
    webkit_web_view_load_uri(e.view, webview.url.c_str());
    support::trace::stage("load requested");

    if (auto made = make_window(e, e.view); !made) {
        webkit_web_view_stop_loading(e.view);
        g_signal_handlers_disconnect_by_data(e.view, &e);
        detach_page_reports(e);
        g_signal_handlers_disconnect_by_data(e.content.get(), &e);
        forget(&e);
        return std::unexpected(std::move(made.error()));
    }
    attach_window_behaviours(*this, e);
    support::trace::stage("window created");
    gtk_window_present(e.native_window);
    if (e.window.focused) gtk_widget_grab_focus(GTK_WIDGET(e.view));
    return {};
}

namespace {

template <typename F>
std::expected<void, support::error> with_window(gtk_host& host, std::string_view label, F&& f) {
    view_entry* entry = host.find_by_window(label);
    if (entry == nullptr || entry->native_window == nullptr) {
        return std::unexpected(support::error{"window `" + std::string(label) + "` not found"});
    }
    f(entry->native_window);
    return {};
}

}  // namespace

std::expected<void, support::error> gtk_host::close_window(std::string_view window) {
    return with_window(*this, window, [](GtkWindow* w) { gtk_window_close(w); });
}

std::expected<void, support::error> gtk_host::minimize_window(std::string_view window) {
    return with_window(*this, window, [](GtkWindow* w) { gtk_window_minimize(w); });
}

std::expected<void, support::error> gtk_host::toggle_maximize_window(std::string_view window) {
    return with_window(*this, window, [](GtkWindow* w) {
        if (gtk_window_is_maximized(w)) {
            gtk_window_unmaximize(w);
        } else {
            gtk_window_maximize(w);
        }
    });
}

std::expected<void, support::error> gtk_host::toggle_fullscreen_window(std::string_view window) {
    return with_window(*this, window, [](GtkWindow* w) {
        if (gtk_window_is_fullscreen(w)) {
            gtk_window_unfullscreen(w);
        } else {
            gtk_window_fullscreen(w);
        }
    });
}

}  // namespace ormel::host::gtk
