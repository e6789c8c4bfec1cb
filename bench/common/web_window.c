/*
 * Runs a GTK application whose activation handler builds the window and starts the load; the
 * address and the optional hook reach that handler through a struct on the runner's stack.
 */
#include "web_window.h"

#include <gtk/gtk.h>

struct page {
    const char* uri;
    void (*prepare)(WebKitWebContext* context);
};

static void activate(GtkApplication* app, gpointer data) {
    const struct page* page = data;
    if (page->prepare != NULL) page->prepare(webkit_web_context_get_default());
    GtkWidget* window = gtk_application_window_new(app);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 840);
    GtkWidget* view = webkit_web_view_new();
    gtk_window_set_child(GTK_WINDOW(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), page->uri);
    gtk_window_present(GTK_WINDOW(window));
}

int bench_web_window_run(const char* app_id, const char* uri, void (*prepare)(WebKitWebContext* context)) {
    struct page page = {uri, prepare};
    GtkApplication* app = gtk_application_new(app_id, G_APPLICATION_NON_UNIQUE);
    /* The handler may borrow page from this stack frame because g_application_run returns only
       after the main loop ends. */
    g_signal_connect(app, "activate", G_CALLBACK(activate), &page);
    int status = g_application_run(G_APPLICATION(app), 0, NULL);
    g_object_unref(app);
    return status;
}
