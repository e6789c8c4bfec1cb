// What a window tells the core while it is open: the content area's size, focus, the display
// scale factor and, on X11, its position. Sizes and positions are reported in physical pixels.
//
// GTK 4 has no signal for a widget's new size, so the box that holds the view reports it from
// its own allocation. GTK 4 has no window position at all: on X11 the position is read from the
// X server when the window's configuration changes; on other displays (Wayland) a window cannot
// learn where it is, and no move is ever reported.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/gtk/gtk_host.h"
#include "host/gtk/guarded.h"

// Xlib last: its macros (None, Status, Bool...) would clash with the headers above.
#include <gdk/x11/gdkx.h>

namespace ormel::host::gtk {
namespace {

[[nodiscard]] physical_size physical_inner(const view_entry& entry) {
    GtkWidget* view = GTK_WIDGET(entry.view);
    const std::int64_t scale = gtk_widget_get_scale_factor(view);
    return {.width = gtk_widget_get_width(view) * scale, .height = gtk_widget_get_height(view) * scale};
}

void report_size(view_entry& entry) {
    if (entry.view == nullptr) return;
    const physical_size now = physical_inner(entry);
    // A view not yet allocated has no size worth telling.
    if (now.width == 0 && now.height == 0) return;
    if (entry.reports.inner == now) return;
    // The first size is the one the window was made with, not a change.
    const bool first = !entry.reports.inner;
    entry.reports.inner = now;
    if (!first && entry.events.on_resized) entry.events.on_resized(now);
}

}  // namespace
}  // namespace ormel::host::gtk

// ---- The content box: holds the view and reports its size after each allocation ---------------
//
// A widget of its own with no layout manager, since GTK calls a widget's size_allocate only when
// no layout manager does the work (a GtkBox always has one).

struct OrmelContentBox {
    GtkWidget parent_instance;
    ormel::host::gtk::view_entry* entry;  // cleared when the window goes
};

struct OrmelContentBoxClass {
    GtkWidgetClass parent_class;
};

G_DEFINE_TYPE(OrmelContentBox, ormel_content_box, GTK_TYPE_WIDGET)

static void ormel_content_box_measure(GtkWidget* widget, GtkOrientation orientation, int for_size, int* minimum,
                                      int* natural, int* minimum_baseline, int* natural_baseline) {
    *minimum = 0;
    *natural = 0;
    if (GtkWidget* child = gtk_widget_get_first_child(widget)) {
        gtk_widget_measure(child, orientation, for_size, minimum, natural, minimum_baseline, natural_baseline);
    }
}

static void ormel_content_box_size_allocate(GtkWidget* widget, int width, int height, int baseline) {
    if (GtkWidget* child = gtk_widget_get_first_child(widget))
        gtk_widget_allocate(child, width, height, baseline, nullptr);
    auto* box = reinterpret_cast<OrmelContentBox*>(widget);
    if (box->entry != nullptr) ormel::host::gtk::guarded([box] { ormel::host::gtk::report_size(*box->entry); });
}

static void ormel_content_box_dispose(GObject* object) {
    while (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(object))) gtk_widget_unparent(child);
    G_OBJECT_CLASS(ormel_content_box_parent_class)->dispose(object);
}

static void ormel_content_box_class_init(OrmelContentBoxClass* klass) {
    G_OBJECT_CLASS(klass)->dispose = ormel_content_box_dispose;
    GTK_WIDGET_CLASS(klass)->measure = ormel_content_box_measure;
    GTK_WIDGET_CLASS(klass)->size_allocate = ormel_content_box_size_allocate;
}

static void ormel_content_box_init(OrmelContentBox* box) { box->entry = nullptr; }

namespace ormel::host::gtk {
namespace {

void on_active_changed(GtkWindow* window, GParamSpec*, gpointer data) {
    auto* entry = static_cast<view_entry*>(data);
    guarded([&] {
        const auto& report = gtk_window_is_active(window) ? entry->events.on_focused : entry->events.on_blurred;
        if (report) report();
    });
}

void on_scale_changed(GtkWidget*, GParamSpec*, gpointer data) {
    auto* entry = static_cast<view_entry*>(data);
    guarded([&] {
        const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(entry->view));
        if (scale == entry->reports.scale) return;
        entry->reports.scale = scale;
        if (entry->events.on_scale_changed) entry->events.on_scale_changed(scale, physical_inner(*entry));
        // The same logical size is a new physical one.
        report_size(*entry);
    });
}

// The position of the window's content on the root window, in the X server's (physical) pixels.
// Asked of the server rather than read from the event: behind a reparenting window manager the
// event's coordinates are relative to the manager's frame.
gboolean on_x11_event(GdkX11Display* display, gpointer event, gpointer data) {
    auto* entry = static_cast<view_entry*>(data);
    return guarded(FALSE, [&] {
        const auto* xevent = static_cast<const XEvent*>(event);
        if (xevent->type != ConfigureNotify || entry->native_window == nullptr) return FALSE;
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(entry->native_window));
        if (surface == nullptr || xevent->xconfigure.window != gdk_x11_surface_get_xid(surface)) return FALSE;
        Display* xdisplay = gdk_x11_display_get_xdisplay(GDK_DISPLAY(display));
        int x = 0;
        int y = 0;
        Window child = 0;
        if (XTranslateCoordinates(xdisplay, xevent->xconfigure.window, DefaultRootWindow(xdisplay), 0, 0, &x, &y,
                                  &child) == 0) {
            return FALSE;
        }
        const physical_position now{.x = x, .y = y};
        if (entry->reports.position != now) {
            // The first position is where the window was placed, not a move.
            const bool first = !entry->reports.position;
            entry->reports.position = now;
            if (!first && entry->events.on_moved) entry->events.on_moved(now);
        }
        return FALSE;  // GTK handles the event as ever
    });
}

void on_realize(GtkWidget*, gpointer data) {
    auto* entry = static_cast<view_entry*>(data);
    guarded([&] {
        entry->reports.scale = gtk_widget_get_scale_factor(GTK_WIDGET(entry->native_window));
        GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(entry->native_window));
        if (!GDK_IS_X11_DISPLAY(display) || entry->reports.x11_events != 0) return;
        entry->reports.x11_display = display;
        entry->reports.x11_events = g_signal_connect(display, "xevent", G_CALLBACK(on_x11_event), entry);
    });
}

void disconnect_x11(view_entry& entry) {
    if (entry.reports.x11_events != 0 && entry.reports.x11_display != nullptr) {
        g_signal_handler_disconnect(entry.reports.x11_display, entry.reports.x11_events);
    }
    entry.reports.x11_events = 0;
    entry.reports.x11_display = nullptr;
}

void on_unrealize(GtkWidget*, gpointer data) { disconnect_x11(*static_cast<view_entry*>(data)); }

}  // namespace

GtkWidget* make_content_box(view_entry& entry, GtkWidget* child) {
    auto* box = static_cast<OrmelContentBox*>(g_object_new(ormel_content_box_get_type(), nullptr));
    box->entry = &entry;
    entry.content_box = GTK_WIDGET(box);
    gtk_widget_set_parent(child, GTK_WIDGET(box));
    return GTK_WIDGET(box);
}

void attach_window_reports(view_entry& entry) {
    GtkWidget* window = GTK_WIDGET(entry.native_window);
    g_signal_connect(window, "notify::is-active", G_CALLBACK(on_active_changed), &entry);
    g_signal_connect(window, "notify::scale-factor", G_CALLBACK(on_scale_changed), &entry);
    g_signal_connect(window, "realize", G_CALLBACK(on_realize), &entry);
    g_signal_connect(window, "unrealize", G_CALLBACK(on_unrealize), &entry);
}

void detach_window_reports(view_entry& entry) {
    if (entry.content_box != nullptr) reinterpret_cast<OrmelContentBox*>(entry.content_box)->entry = nullptr;
    disconnect_x11(entry);
}

void gtk_host::report_appearance(appearance now) {
    // A window the report closes takes its entry with it, so each is looked up again.
    std::vector<const view_entry*> open;
    for (const auto& e : m_views) open.push_back(e.get());
    for (const view_entry* e : open) {
        const auto it = std::ranges::find_if(m_views, [e](const auto& v) { return v.get() == e; });
        if (it == m_views.end() || !(*it)->events.on_appearance_changed) continue;
        guarded([&] { (*it)->events.on_appearance_changed(now); });
    }
}

}  // namespace ormel::host::gtk
