// What the shell takes from the web view's input before the engine sees it: the mouse's back and
// forward buttons, and every drag over the view.
#include <memory>
#include <string>
#include <vector>

#include "host/gtk/gtk_host.h"
#include "host/gtk/guarded.h"

// Xlib last: its macros (None, Status, Bool...) would clash with the headers above.
#include <gdk/x11/gdkx.h>

namespace ormel::host::gtk {

namespace {

// ---- The back and forward buttons -------------------------------------------------------------

// X11 numbers the back and forward buttons 8 and 9; a page's MouseEvent.buttons gives them 8
// and 16.
constexpr guint back_button = 8;
constexpr guint forward_button = 9;
constexpr int back_mask = 8;
constexpr int forward_mask = 16;

// The buttons GDK keeps in the modifier state, as a page's mask: primary 1, secondary 2,
// middle 4.
int page_buttons_of(GdkModifierType state) {
    int mask = 0;
    if ((state & GDK_BUTTON1_MASK) != 0) mask |= 1;
    if ((state & GDK_BUTTON3_MASK) != 0) mask |= 2;
    if ((state & GDK_BUTTON2_MASK) != 0) mask |= 4;
    return mask;
}

// Where the view's top-left corner is on the screen. Only X11 lets a program ask; elsewhere the
// view is taken to be at the screen's origin.
graphene_point_t view_origin_on_screen(GtkWidget* view) {
    graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0);
    GtkNative* native = gtk_widget_get_native(view);
    if (native == nullptr) return origin;
    graphene_point_t in_native = GRAPHENE_POINT_INIT(0, 0);
    if (!gtk_widget_compute_point(view, GTK_WIDGET(native), &origin, &in_native)) return origin;
    double surface_x = 0;
    double surface_y = 0;
    gtk_native_get_surface_transform(native, &surface_x, &surface_y);
    GdkSurface* surface = gtk_native_get_surface(native);
    if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return in_native;
    Display* xdisplay = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
    const Window xid = gdk_x11_surface_get_xid(surface);
    int root_x = 0;
    int root_y = 0;
    Window child = 0;
    XTranslateCoordinates(xdisplay, xid, DefaultRootWindow(xdisplay), 0, 0, &root_x, &root_y, &child);
    const int scale = gdk_surface_get_scale_factor(surface);
    return GRAPHENE_POINT_INIT(static_cast<float>(root_x / scale + surface_x + in_native.x),
                               static_cast<float>(root_y / scale + surface_y + in_native.y));
}

void report_history_button(GtkGestureClick* gesture, bool pressed, int n_press, double x, double y, view_entry& entry) {
    const guint number = gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture));
    if (number != back_button && number != forward_button) {
        // Every other button is the engine's.
        gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_DENIED);
        return;
    }
    // Claimed before the engine sees it: it would hand the button to the page as the main one
    // and follow a link under the pointer.
    gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
    if (!entry.on_history_button) return;
    const int mask = number == back_button ? back_mask : forward_mask;
    entry.history_buttons_held = pressed ? (entry.history_buttons_held | mask) : (entry.history_buttons_held & ~mask);
    const GdkModifierType state = gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(gesture));
    const double zoom = webkit_web_view_get_zoom_level(entry.view);
    const double page_x = zoom > 0 ? x / zoom : x;
    const double page_y = zoom > 0 ? y / zoom : y;
    const graphene_point_t origin = view_origin_on_screen(GTK_WIDGET(entry.view));
    entry.on_history_button({
        .pressed = pressed,
        .button = number == back_button ? history_button::back : history_button::forward,
        .buttons = page_buttons_of(state) | entry.history_buttons_held,
        .click_count = n_press,
        .x = page_x,
        .y = page_y,
        .screen_x = page_x + origin.x,
        .screen_y = page_y + origin.y,
        .ctrl = (state & GDK_CONTROL_MASK) != 0,
        .meta = (state & GDK_META_MASK) != 0,
        .shift = (state & GDK_SHIFT_MASK) != 0,
        .alt = (state & GDK_ALT_MASK) != 0,
    });
}

void on_button_pressed(GtkGestureClick* gesture, int n_press, double x, double y, gpointer data) {
    guarded([&] { report_history_button(gesture, true, n_press, x, y, *static_cast<view_entry*>(data)); });
}

void on_button_released(GtkGestureClick* gesture, int n_press, double x, double y, gpointer data) {
    guarded([&] { report_history_button(gesture, false, n_press, x, y, *static_cast<view_entry*>(data)); });
}

void attach_history_buttons(view_entry& entry) {
    GtkGesture* gesture = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(gesture), 0);  // every button: the others are denied
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(gesture), GTK_PHASE_CAPTURE);
    g_signal_connect(gesture, "pressed", G_CALLBACK(on_button_pressed), &entry);
    g_signal_connect(gesture, "released", G_CALLBACK(on_button_released), &entry);
    gtk_widget_add_controller(GTK_WIDGET(entry.view), GTK_EVENT_CONTROLLER(gesture));
}

// ---- Drags ------------------------------------------------------------------------------------

// The drag over the view, from enter to leave or drop. The enter waits for the dragged files to
// be read, and a drag may leave, or a new one enter, before they are: a read reports only for the
// drag it was made for, and only while that drag still waits for it.
struct drag_progress {
    unsigned serial = 0;          // the drag's number; each enter starts a new one
    bool awaiting_enter = false;  // its enter waits for the files
    bool entered = false;         // its enter has been reported, and no leave or drop yet
    bool dropping = false;        // dropped: the drop's own report closes it
    double x = 0;
    double y = 0;
};

constexpr const char* drag_progress_key = "ormel-drag-progress";

drag_progress& progress_of(GtkDropTargetAsync* target) {
    return *static_cast<drag_progress*>(g_object_get_data(G_OBJECT(target), drag_progress_key));
}

void report_drag(view_entry& entry, drag_phase phase, std::vector<std::string> paths, double x, double y) {
    if (entry.on_drag) entry.on_drag({.phase = phase, .paths = std::move(paths), .x = x, .y = y});
}

std::vector<std::string> local_paths(const GValue* value) {
    std::vector<std::string> paths;
    if (value == nullptr || !G_VALUE_HOLDS(value, GDK_TYPE_FILE_LIST)) return paths;
    auto* files = static_cast<GdkFileList*>(g_value_get_boxed(value));
    if (files == nullptr) return paths;
    GSList* list = gdk_file_list_get_files(files);
    for (GSList* l = list; l != nullptr; l = l->next) {
        char* path = g_file_get_path(G_FILE(l->data));
        if (path != nullptr) paths.emplace_back(path);
        g_free(path);
    }
    g_slist_free(list);
    return paths;
}

// Once the enter or the drop of drag `serial` knows its paths. The enter is reported at the
// drag's latest point; a drop at the point it was made, whatever came since, and it closes its
// drag, so that a late enter never follows it.
void report_with_paths(view_entry& entry, drag_progress& progress, unsigned serial, drag_phase phase,
                       std::vector<std::string> paths, double x, double y) {
    const bool current = serial == progress.serial;
    if (phase == drag_phase::enter) {
        if (!current || !progress.awaiting_enter) return;
        progress.awaiting_enter = false;
        progress.entered = true;
        report_drag(entry, phase, std::move(paths), progress.x, progress.y);
        return;
    }
    if (current) progress = {.serial = serial};
    report_drag(entry, phase, std::move(paths), x, y);
}

// A read of the dragged files outlives neither the drop target nor the view: it finds them again
// through weak references when it completes.
struct pending_read {
    gtk_host* host = nullptr;
    GWeakRef view;
    GWeakRef target;
    drag_phase phase = drag_phase::enter;
    unsigned serial = 0;
    double x = 0;
    double y = 0;
};

void on_files_read(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<pending_read> read(static_cast<pending_read*>(data));
    guarded([&] {
        GdkDrop* drop = GDK_DROP(source);
        GError* failure = nullptr;
        const GValue* value = gdk_drop_read_value_finish(drop, result, &failure);
        if (failure != nullptr) g_error_free(failure);
        auto view = gobject_ptr<WebKitWebView>::adopt(static_cast<WebKitWebView*>(g_weak_ref_get(&read->view)));
        auto target =
            gobject_ptr<GtkDropTargetAsync>::adopt(static_cast<GtkDropTargetAsync*>(g_weak_ref_get(&read->target)));
        view_entry* entry = view ? read->host->find_by_view(view.get()) : nullptr;
        if (read->phase == drag_phase::drop) gdk_drop_finish(drop, GDK_ACTION_COPY);
        if (entry == nullptr || !target) return;
        report_with_paths(*entry, progress_of(target.get()), read->serial, read->phase, local_paths(value), read->x,
                          read->y);
    });
    g_weak_ref_clear(&read->view);
    g_weak_ref_clear(&read->target);
}

// The paths are known only once the drop's data has been read; a drag without files has none.
void with_paths(view_entry& entry, GtkDropTargetAsync* target, GdkDrop* drop, drag_phase phase) {
    drag_progress& progress = progress_of(target);
    GdkContentFormats* formats = gdk_drop_get_formats(drop);
    if (!gdk_content_formats_contain_gtype(formats, GDK_TYPE_FILE_LIST)) {
        if (phase == drag_phase::drop) gdk_drop_finish(drop, GDK_ACTION_COPY);
        report_with_paths(entry, progress, progress.serial, phase, {}, progress.x, progress.y);
        return;
    }
    auto* read = new pending_read{.host = entry.host,
                                  .view = {},
                                  .target = {},
                                  .phase = phase,
                                  .serial = progress.serial,
                                  .x = progress.x,
                                  .y = progress.y};
    g_weak_ref_init(&read->view, entry.view);
    g_weak_ref_init(&read->target, target);
    gdk_drop_read_value_async(drop, GDK_TYPE_FILE_LIST, G_PRIORITY_DEFAULT, nullptr, &on_files_read, read);
}

gboolean on_drag_accept(GtkDropTargetAsync*, GdkDrop*, gpointer) {
    return TRUE;  // whatever it carries
}

GdkDragAction on_drag_enter(GtkDropTargetAsync* target, GdkDrop* drop, double x, double y, gpointer data) {
    guarded([&] {
        drag_progress& progress = progress_of(target);
        progress = {.serial = progress.serial + 1, .awaiting_enter = true, .x = x, .y = y};
        with_paths(*static_cast<view_entry*>(data), target, drop, drag_phase::enter);
    });
    return GDK_ACTION_COPY;
}

GdkDragAction on_drag_motion(GtkDropTargetAsync* target, GdkDrop*, double x, double y, gpointer data) {
    guarded([&] {
        drag_progress& progress = progress_of(target);
        progress.x = x;
        progress.y = y;
        if (progress.entered) report_drag(*static_cast<view_entry*>(data), drag_phase::over, {}, x, y);
    });
    return GDK_ACTION_COPY;
}

void on_drag_leave(GtkDropTargetAsync* target, GdkDrop*, gpointer data) {
    guarded([&] {
        drag_progress& progress = progress_of(target);
        // A dropped drag is closed by its drop. One that leaves before its files are read was
        // never entered: its enter is not reported late, and there is nothing to close.
        if (progress.dropping) return;
        progress.awaiting_enter = false;
        if (!progress.entered) return;
        progress.entered = false;
        report_drag(*static_cast<view_entry*>(data), drag_phase::leave, {}, 0, 0);
    });
}

gboolean on_drop(GtkDropTargetAsync* target, GdkDrop* drop, double x, double y, gpointer data) {
    return guarded(FALSE, [&] {
        drag_progress& progress = progress_of(target);
        progress.dropping = true;
        progress.x = x;
        progress.y = y;
        with_paths(*static_cast<view_entry*>(data), target, drop, drag_phase::drop);
        return TRUE;
    });
}

// The engine takes drags with a drop target of its own on the view; GTK hands crossings to every
// drop target of the widget, so only a view without it keeps a drag from the page. It is kept
// alive beside the view, which still refers to it.
void take_drags_from_engine(view_entry& entry) {
    GtkWidget* view = GTK_WIDGET(entry.view);
    GListModel* controllers = gtk_widget_observe_controllers(view);
    std::vector<GtkEventController*> engines;
    for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
        auto* controller = static_cast<GtkEventController*>(g_list_model_get_item(controllers, i));
        if (GTK_IS_DROP_TARGET_ASYNC(controller) || GTK_IS_DROP_TARGET(controller)) engines.push_back(controller);
        g_object_unref(controller);
    }
    g_object_unref(controllers);
    for (GtkEventController* controller : engines) {
        entry.engine_drop_targets.push_back(gobject_ptr<GtkEventController>::ref(controller));
        gtk_widget_remove_controller(view, controller);
    }
}

void attach_drags(view_entry& entry) {
    take_drags_from_engine(entry);
    GtkDropTargetAsync* target = gtk_drop_target_async_new(nullptr, GDK_ACTION_COPY);
    g_object_set_data_full(G_OBJECT(target), drag_progress_key, new drag_progress{},
                           [](gpointer p) { delete static_cast<drag_progress*>(p); });
    g_signal_connect(target, "accept", G_CALLBACK(on_drag_accept), &entry);
    g_signal_connect(target, "drag-enter", G_CALLBACK(on_drag_enter), &entry);
    g_signal_connect(target, "drag-motion", G_CALLBACK(on_drag_motion), &entry);
    g_signal_connect(target, "drag-leave", G_CALLBACK(on_drag_leave), &entry);
    g_signal_connect(target, "drop", G_CALLBACK(on_drop), &entry);
    gtk_widget_add_controller(GTK_WIDGET(entry.view), GTK_EVENT_CONTROLLER(target));
}

}  // namespace

void attach_web_view_input(view_entry& entry) {
    if (entry.on_history_button) attach_history_buttons(entry);
    if (entry.on_drag) attach_drags(entry);
}

}  // namespace ormel::host::gtk
