/* A stand-in for the desktop settings portal on the scenario's private session bus: it answers
 * the appearance colour scheme it was started with, and announces a new value for each number
 * read on standard input. Prints "ready" once it owns the portal's name; ends at end of input. */
#include <gio/gio.h>
#include <stdio.h>
#include <stdlib.h>

/* Bus calls, name ownership and standard input all arrive as callbacks on one GLib main loop in
   one thread, so the shared value needs no lock. The start argument seeds it, each input line
   replaces it, and both the Read reply and the SettingChanged signal are built from it. The object
   is registered before the name is requested, so a client that sees the name finds the object
   behind it. */
static const char introspection[] =
    "<node><interface name='org.freedesktop.portal.Settings'>"
    "<method name='Read'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='v' direction='out'/></method>"
    "<signal name='SettingChanged'><arg type='s'/><arg type='s'/><arg type='v'/></signal>"
    "<property name='version' type='u' access='read'/>"
    "</interface></node>";

static guint32 scheme;
static GDBusConnection* bus;
static GMainLoop* loop;

static void on_call(GDBusConnection* c, const char* sender, const char* path, const char* iface, const char* method,
                    GVariant* params, GDBusMethodInvocation* inv, gpointer data) {
    (void)c;
    (void)sender;
    (void)path;
    (void)iface;
    (void)data;
    const char* ns = NULL;
    const char* key = NULL;
    if (g_strcmp0(method, "Read") != 0) {
        g_dbus_method_invocation_return_dbus_error(inv, "org.freedesktop.DBus.Error.UnknownMethod", method);
        return;
    }
    /* The & borrows both strings from params, so they are not freed here and must not outlive the
       call. */
    g_variant_get(params, "(&s&s)", &ns, &key);
    if (g_strcmp0(ns, "org.freedesktop.appearance") != 0 || g_strcmp0(key, "color-scheme") != 0) {
        g_dbus_method_invocation_return_dbus_error(inv, "org.freedesktop.portal.Error.NotFound", "no such setting");
        return;
    }
    /* Wrapped twice, as the portal versions of this desktop answer. */
    g_dbus_method_invocation_return_value(inv,
                                          g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(scheme))));
}

static GVariant* on_get(GDBusConnection* c, const char* sender, const char* path, const char* iface, const char* name,
                        GError** error, gpointer data) {
    (void)c;
    (void)sender;
    (void)path;
    (void)iface;
    (void)name;
    (void)error;
    (void)data;
    /* The introspection data declares a single property, version, so the name needs no check. */
    return g_variant_new_uint32(1);
}

static const GDBusInterfaceVTable vtable = {on_call, on_get, NULL, {0}};

static gboolean on_input(GIOChannel* in, GIOCondition cond, gpointer data) {
    (void)cond;
    (void)data;
    char* text = NULL;
    /* End of input or a read error stops the loop, and main then returns 0. */
    if (g_io_channel_read_line(in, &text, NULL, NULL, NULL) != G_IO_STATUS_NORMAL) {
        g_main_loop_quit(loop);
        return G_SOURCE_REMOVE;
    }
    /* strtoul stops at the line's newline, so "2\n" gives 2; a line without a leading number gives
       0 and is still announced. Storing before the signal means a client that reads back on it
       gets the new value. */
    scheme = (guint32)strtoul(text, NULL, 10);
    g_free(text);
    /* The number is wrapped in one variant here, whereas the Read reply nests two. */
    g_dbus_connection_emit_signal(
        bus, NULL, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged",
        g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(scheme)), NULL);
    g_dbus_connection_flush_sync(bus, NULL, NULL);
    return G_SOURCE_CONTINUE;
}

static void on_name(GDBusConnection* c, const char* name, gpointer data) {
    (void)c;
    (void)name;
    (void)data;
    printf("ready\n");
    /* Stdout to a pipe is block-buffered, so without the flush a waiting reader would not see the
       line. */
    fflush(stdout);
}

static void on_lost(GDBusConnection* c, const char* name, gpointer data) {
    (void)c;
    (void)data;
    fprintf(stderr, "fake_portal: could not own %s\n", name);
    exit(1);
}

int main(int argc, char** argv) {
    scheme = argc > 1 ? (guint32)strtoul(argv[1], NULL, 10) : 0;
    GError* error = NULL;
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &error);
    if (bus == NULL) {
        fprintf(stderr, "fake_portal: %s\n", error->message);
        return 1;
    }
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(introspection, NULL);
    g_dbus_connection_register_object(bus, "/org/freedesktop/portal/desktop", info->interfaces[0], &vtable, NULL, NULL,
                                      NULL);
    /* Without queueing, a name that is already owned leads straight to on_lost and exit status 1. */
    g_bus_own_name_on_connection(bus, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, on_name,
                                 on_lost, NULL, NULL);
    GIOChannel* in = g_io_channel_unix_new(0);
    g_io_add_watch(in, G_IO_IN | G_IO_HUP, on_input, NULL);
    /* The watch is already attached, but its callback runs only inside g_main_loop_run, so
       on_input finds loop set. */
    loop = g_main_loop_new(NULL, FALSE);
    g_main_loop_run(loop);
    g_dbus_node_info_unref(info);
    return 0;
}
