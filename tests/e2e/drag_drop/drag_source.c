/* A window that can be dragged from, as a file manager or a browser would drag onto another
 * program: the whole window is a GTK drag source offering what its arguments name.
 *
 *   ormel-e2e-drag-source files PATH...   the local files (text/uri-list of file URIs)
 *   ormel-e2e-drag-source held PATH...    the same, but a target that asks for them gets them
 *                                         only once a line "answer" comes on standard input
 *   ormel-e2e-drag-source link URI        a link (text/uri-list, and the address as text)
 *   ormel-e2e-drag-source text TEXT       plain text
 *
 * The drag offers a copy or a move, as a file manager's does. It tells on standard output, one
 * line each, how the drag goes, so that whoever drives the pointer can wait on it: "begin copy"
 * (or "begin none") once the drag has started, with the action it starts with; "action copy" (or
 * "action move", "action none") whenever what the target under the pointer takes changes to a
 * copy (or to a move, to nothing); then "end copy" for a drop the target took, or "cancel" and
 * "end none" for one it did not; when held, "asked" for each request of the files and "answered"
 * once they are all written. It ends when its window closes or its standard input does.
 *
 * A Wayland drag source hears of the target's action only when it changes, and GTK starts a
 * Wayland drag as a copy (an X one as nothing): a window that takes it as a copy then changes
 * nothing the source can tell. So the source's own window takes its drag as a move (it never
 * lets it drop there), and a drag first held over it until it says "action move" is heard
 * being taken as a copy by the next window. Under X the window does not take its own drag, and
 * a drag that begins as nothing needs no such start. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>

static char** items;
static int item_count;
static const char* mode;
static gboolean cancelled;

static void say(const char* line) {
    fputs(line, stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

static const char* action_name(GdkDragAction action) {
    return action == GDK_ACTION_COPY ? "copy" : action == GDK_ACTION_MOVE ? "move" : action == 0 ? "none" : "other";
}

/* One line: `what` happened, with the action it came with ("begin copy", "end none"). */
static void say_action(const char* what, GdkDragAction action) {
    char line[32];
    snprintf(line, sizeof line, "%s %s", what, action_name(action));
    say(line);
}

static GdkContentProvider* offer_files(void) {
    GSList* files = NULL;
    for (int i = item_count - 1; i >= 0; --i) files = g_slist_prepend(files, g_file_new_for_path(items[i]));
    GdkFileList* list = gdk_file_list_new_from_list(files);
    g_slist_free_full(files, g_object_unref);
    GdkContentProvider* provider = gdk_content_provider_new_typed(GDK_TYPE_FILE_LIST, list);
    g_boxed_free(GDK_TYPE_FILE_LIST, list);
    return provider;
}

/* ---- files handed over only when told ---- */

typedef struct {
    GdkContentProvider parent;
} HeldFiles;

typedef struct {
    GdkContentProviderClass parent_class;
} HeldFilesClass;

GType held_files_get_type(void);
G_DEFINE_TYPE(HeldFiles, held_files, GDK_TYPE_CONTENT_PROVIDER)

static GList* requests; /* GTasks, each with the stream to write to */

static char* uri_list(void) {
    GString* list = g_string_new(NULL);
    for (int i = 0; i < item_count; ++i) {
        char* uri = g_filename_to_uri(items[i], NULL, NULL);
        g_string_append_printf(list, "%s\r\n", uri);
        g_free(uri);
    }
    return g_string_free(list, FALSE);
}

static GdkContentFormats* held_ref_formats(GdkContentProvider* provider) {
    (void)provider;
    const char* types[] = {"text/uri-list"};
    return gdk_content_formats_new(types, 1);
}

static void held_write_mime_type_async(GdkContentProvider* provider, const char* mime_type, GOutputStream* stream,
                                       int priority, GCancellable* cancellable, GAsyncReadyCallback callback,
                                       gpointer data) {
    (void)mime_type;
    (void)priority;
    GTask* task = g_task_new(provider, cancellable, callback, data);
    g_task_set_task_data(task, g_object_ref(stream), g_object_unref);
    requests = g_list_append(requests, task);
    say("asked");
}

static gboolean held_write_mime_type_finish(GdkContentProvider* provider, GAsyncResult* result, GError** error) {
    (void)provider;
    return g_task_propagate_boolean(G_TASK(result), error);
}

static void held_files_class_init(HeldFilesClass* klass) {
    GdkContentProviderClass* provider = GDK_CONTENT_PROVIDER_CLASS(klass);
    provider->ref_formats = held_ref_formats;
    provider->write_mime_type_async = held_write_mime_type_async;
    provider->write_mime_type_finish = held_write_mime_type_finish;
}

static void held_files_init(HeldFiles* self) { (void)self; }

static void answer_requests(void) {
    char* list = uri_list();
    for (GList* l = requests; l != NULL; l = l->next) {
        GTask* task = l->data;
        GError* error = NULL;
        GOutputStream* stream = g_task_get_task_data(task);
        if (g_output_stream_write_all(stream, list, strlen(list), NULL, NULL, &error) &&
            g_output_stream_close(stream, NULL, &error)) {
            g_task_return_boolean(task, TRUE);
        } else {
            g_task_return_error(task, error);
        }
        g_object_unref(task);
    }
    g_list_free(requests);
    requests = NULL;
    g_free(list);
    say("answered");
}

/* ---- what the drag offers ---- */

static GdkContentProvider* offer_link(void) {
    char* uri_list = g_strconcat(items[0], "\r\n", NULL);
    GBytes* bytes = g_bytes_new_take(uri_list, strlen(uri_list));
    GdkContentProvider* both[2] = {
        gdk_content_provider_new_for_bytes("text/uri-list", bytes),
        gdk_content_provider_new_typed(G_TYPE_STRING, items[0]),
    };
    g_bytes_unref(bytes);
    return gdk_content_provider_new_union(both, 2);
}

static GdkContentProvider* on_prepare(GtkDragSource* source, double x, double y, gpointer data) {
    (void)source;
    (void)x;
    (void)y;
    (void)data;
    if (strcmp(mode, "files") == 0) return offer_files();
    if (strcmp(mode, "held") == 0) return g_object_new(held_files_get_type(), NULL);
    if (strcmp(mode, "link") == 0) return offer_link();
    return gdk_content_provider_new_typed(G_TYPE_STRING, items[0]);
}

static void on_selected_action(GObject* drag, GParamSpec* spec, gpointer data) {
    (void)spec;
    (void)data;
    say_action("action", gdk_drag_get_selected_action(GDK_DRAG(drag)));
}

static void on_drag_begin(GtkDragSource* source, GdkDrag* drag, gpointer data) {
    (void)source;
    (void)data;
    g_signal_connect(drag, "notify::selected-action", G_CALLBACK(on_selected_action), NULL);
    cancelled = FALSE;
    say_action("begin", gdk_drag_get_selected_action(drag));
}

static gboolean on_drag_cancel(GtkDragSource* source, GdkDrag* drag, GdkDragCancelReason reason, gpointer data) {
    (void)source;
    (void)drag;
    (void)reason;
    (void)data;
    // A Wayland drag keeps the last action a target took, also when it is dropped where nothing takes it.
    cancelled = TRUE;
    say("cancel");
    return FALSE;
}

static void on_drag_end(GtkDragSource* source, GdkDrag* drag, gboolean delete_data, gpointer data) {
    (void)source;
    (void)delete_data;
    (void)data;
    say_action("end", cancelled ? 0 : gdk_drag_get_selected_action(drag));
}

/* ---- the window's own drop target: it takes the drag as a move, and has no drop ---- */

static gboolean on_own_accept(GtkDropTargetAsync* target, GdkDrop* drop, gpointer data) {
    (void)target;
    (void)drop;
    (void)data;
    return TRUE;
}

static GdkDragAction on_own_position(GtkDropTargetAsync* target, GdkDrop* drop, double x, double y, gpointer data) {
    (void)target;
    (void)drop;
    (void)x;
    (void)y;
    (void)data;
    return GDK_ACTION_MOVE;
}

static gboolean on_input(GIOChannel* channel, GIOCondition condition, gpointer loop) {
    (void)condition;
    char* line = NULL;
    if (g_io_channel_read_line(channel, &line, NULL, NULL, NULL) == G_IO_STATUS_NORMAL) {
        if (strcmp(line, "answer\n") == 0) answer_requests();
        g_free(line);
        return G_SOURCE_CONTINUE;
    }
    g_main_loop_quit(loop);
    return G_SOURCE_REMOVE;
}

static void on_close(GtkWindow* window, gpointer loop) {
    (void)window;
    g_main_loop_quit(loop);
}

int main(int argc, char** argv) {
    if (argc < 3 || (strcmp(argv[1], "files") != 0 && strcmp(argv[1], "held") != 0 && strcmp(argv[1], "link") != 0 &&
                     strcmp(argv[1], "text") != 0)) {
        fprintf(stderr, "usage: %s files PATH... | held PATH... | link URI | text TEXT\n", argv[0]);
        return 2;
    }
    mode = argv[1];
    items = argv + 2;
    item_count = argc - 2;
    gtk_init();
    GMainLoop* loop = g_main_loop_new(NULL, FALSE);

    GtkWidget* window = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(window), "drag source");
    gtk_window_set_default_size(GTK_WINDOW(window), 240, 240);
    GtkWidget* label = gtk_label_new(mode);
    GtkDragSource* source = gtk_drag_source_new();
    gtk_drag_source_set_actions(source, GDK_ACTION_COPY | GDK_ACTION_MOVE);
    g_signal_connect(source, "prepare", G_CALLBACK(on_prepare), NULL);
    g_signal_connect(source, "drag-begin", G_CALLBACK(on_drag_begin), NULL);
    g_signal_connect(source, "drag-cancel", G_CALLBACK(on_drag_cancel), NULL);
    g_signal_connect(source, "drag-end", G_CALLBACK(on_drag_end), NULL);
    gtk_widget_add_controller(label, GTK_EVENT_CONTROLLER(source));
    GtkDropTargetAsync* own = gtk_drop_target_async_new(NULL, GDK_ACTION_MOVE);
    g_signal_connect(own, "accept", G_CALLBACK(on_own_accept), NULL);
    g_signal_connect(own, "drag-enter", G_CALLBACK(on_own_position), NULL);
    g_signal_connect(own, "drag-motion", G_CALLBACK(on_own_position), NULL);
    gtk_widget_add_controller(label, GTK_EVENT_CONTROLLER(own));
    gtk_window_set_child(GTK_WINDOW(window), label);
    g_signal_connect(window, "close-request", G_CALLBACK(on_close), loop);

    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, G_IO_IN | G_IO_HUP | G_IO_ERR, on_input, loop);
    g_io_channel_unref(input);

    gtk_window_present(GTK_WINDOW(window));
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return 0;
}
