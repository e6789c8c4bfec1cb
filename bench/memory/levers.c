/* The memory benchmark's lever program: one window with one web view set up as the program sets
 * its own on a machine without a GPU (toolkit GL off, the engine's DMABuf renderer off,
 * acceleration never), plus the levers named in its first argument, comma-separated:
 *   none                 nothing more (the baseline of the levers)
 *   pressure=MIB         the web processes' memory-pressure settings: a limit of MIB MiB with the
 *                        engine's default thresholds
 *   pressure=MIB:C:S     the same, with conservative and strict thresholds C and S (fractions)
 *   viewer               the document-viewer cache model (smallest caches)
 *   no-page-cache        no back-forward cache
 *   no-media             media, WebAudio, MSE, media stream, WebRTC and WebGL off
 * Usage: bench-memory-levers LEVERS URL */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit/webkit.h>

struct levers {
    const char* uri;
    double limit_mib;
    double conservative, strict;
    gboolean viewer, no_page_cache, no_media;
};

static gboolean parse(const char* text, struct levers* l) {
    gchar** names = g_strsplit(text, ",", -1);
    gboolean ok = TRUE;
    for (gchar** n = names; *n != NULL; n++) {
        if (strcmp(*n, "none") == 0) continue;
        if (strcmp(*n, "viewer") == 0)
            l->viewer = TRUE;
        else if (strcmp(*n, "no-page-cache") == 0)
            l->no_page_cache = TRUE;
        else if (strcmp(*n, "no-media") == 0)
            l->no_media = TRUE;
        else if (g_str_has_prefix(*n, "pressure=")) {
            if (sscanf(*n + strlen("pressure="), "%lf:%lf:%lf", &l->limit_mib, &l->conservative, &l->strict) < 1)
                ok = FALSE;
        } else
            ok = FALSE;
    }
    g_strfreev(names);
    return ok;
}

static WebKitWebContext* make_context(const struct levers* l) {
    if (l->limit_mib <= 0) return g_object_ref(webkit_web_context_get_default());
    WebKitMemoryPressureSettings* mp = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(mp, (guint)l->limit_mib);
    if (l->conservative > 0) webkit_memory_pressure_settings_set_conservative_threshold(mp, l->conservative);
    if (l->strict > 0) webkit_memory_pressure_settings_set_strict_threshold(mp, l->strict);
    WebKitWebContext* context = g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", mp, NULL);
    webkit_memory_pressure_settings_free(mp);
    return context;
}

static void activate(GtkApplication* app, gpointer data) {
    const struct levers* l = data;
    WebKitWebContext* context = make_context(l);
    if (l->viewer) webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    if (l->no_page_cache) webkit_settings_set_enable_page_cache(settings, FALSE);
    if (l->no_media) {
        webkit_settings_set_enable_media(settings, FALSE);
        webkit_settings_set_enable_webaudio(settings, FALSE);
        webkit_settings_set_enable_mediasource(settings, FALSE);
        webkit_settings_set_enable_media_stream(settings, FALSE);
        webkit_settings_set_enable_webrtc(settings, FALSE);
        webkit_settings_set_enable_webgl(settings, FALSE);
    }
    GtkWidget* window = gtk_application_window_new(app);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 840);
    GtkWidget* view = g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, NULL);
    g_object_unref(settings);
    g_object_unref(context);
    gtk_window_set_child(GTK_WINDOW(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), l->uri);
    gtk_window_present(GTK_WINDOW(window));
}

int main(int argc, char** argv) {
    struct levers l = {0};
    if (argc != 3 || !parse(argv[1], &l)) {
        g_printerr("usage: %s none|pressure=MIB[:C:S]|viewer|no-page-cache|no-media[,...] URL\n", argv[0]);
        return 2;
    }
    l.uri = argv[2];
    g_setenv("GDK_DEBUG", "gl-disable", FALSE);
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
    GtkApplication* app = gtk_application_new("org.example.levers", G_APPLICATION_NON_UNIQUE);
    g_signal_connect(app, "activate", G_CALLBACK(activate), &l);
    int status = g_application_run(G_APPLICATION(app), 0, NULL);
    g_object_unref(app);
    return status;
}
