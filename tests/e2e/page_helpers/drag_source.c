/* A small window that is a drag source of one file, for the drag scenario: it fills the top-left
 * 200x200 pixels of a display without a window manager, and prints "ready" once shown and
 * "drag-end dropped" or "drag-end cancelled" when a drag from it ends.
 * Usage: ormel-e2e-drag-source FILE */
#include <gtk/gtk.h>
#include <stdio.h>

/* Offers the file named on the command line as a copy drag and reports on standard output how the
   drag went. main stores the path here before the application runs, on_activate builds the window
   and its drag controller, and on_prepare reads the path again for each drag. */
static const char *dragged_path;

static GdkContentProvider *on_prepare(GtkDragSource *source, double x, double y, gpointer data) {
    (void)source, (void)x, (void)y, (void)data;
    GFile *file = g_file_new_for_path(dragged_path);
    GSList *files = g_slist_append(NULL, file);
    GdkFileList *list = gdk_file_list_new_from_list(files);
    GdkContentProvider *provider = gdk_content_provider_new_typed(GDK_TYPE_FILE_LIST, list);
    /* The file list holds its own reference to the file, so the temporary list and the local
       reference can both go. */
    g_slist_free(files);
    g_object_unref(file);
    return provider;
}

static void on_drag_end(GtkDragSource *source, GdkDrag *drag, gboolean delete_data, gpointer data) {
    (void)source, (void)drag, (void)delete_data, (void)data;
    printf("drag-end dropped\n");
    fflush(stdout);
}

static gboolean on_drag_cancel(GtkDragSource *source, GdkDrag *drag, GdkDragCancelReason reason, gpointer data) {
    (void)source, (void)drag, (void)reason, (void)data;
    printf("drag-end cancelled\n");
    fflush(stdout);
    /* FALSE leaves the failed drag to GTK's default handling. */
    return FALSE;
}

static void on_map(GtkWidget *widget, gpointer data) {
    (void)widget, (void)data;
    /* Printed from the map signal because presenting a window only asks for it to be shown. */
    printf("ready\n");
    fflush(stdout);
}

static void on_activate(GtkApplication *app, gpointer data) {
    (void)data;
    GtkWidget *window = gtk_application_window_new(app);
    gtk_window_set_title(GTK_WINDOW(window), "drag source");
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
    GtkWidget *label = gtk_label_new("drag me");
    /* The controller sits on the label, so the label must expand for a drag to start anywhere in
       the window. */
    gtk_widget_set_hexpand(label, TRUE);
    gtk_widget_set_vexpand(label, TRUE);
    GtkDragSource *source = gtk_drag_source_new();
    gtk_drag_source_set_actions(source, GDK_ACTION_COPY);
    g_signal_connect(source, "prepare", G_CALLBACK(on_prepare), NULL);
    g_signal_connect(source, "drag-end", G_CALLBACK(on_drag_end), NULL);
    g_signal_connect(source, "drag-cancel", G_CALLBACK(on_drag_cancel), NULL);
    /* The label takes ownership of the controller, so it is not released here. */
    gtk_widget_add_controller(label, GTK_EVENT_CONTROLLER(source));
    gtk_window_set_child(GTK_WINDOW(window), label);
    g_signal_connect(window, "map", G_CALLBACK(on_map), NULL);
    gtk_window_present(GTK_WINDOW(window));
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    dragged_path = argv[1];
    GtkApplication *app = gtk_application_new("com.ormelcoaching.e2e.dragsource", G_APPLICATION_NON_UNIQUE);
    g_signal_connect(app, "activate", G_CALLBACK(on_activate), NULL);
    /* Only the program name is passed on, since GApplication would take FILE as a file to open,
       which this application does not support. */
    char *args[] = {argv[0], NULL};
    const int status = g_application_run(G_APPLICATION(app), 1, args);
    g_object_unref(app);
    return status;
}
