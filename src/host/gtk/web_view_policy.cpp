// The web view's own behaviours, attached once the view exists and before it loads anything.
// Script dialogs (alert, confirm, prompt) get no handler: the engine's own dialog asks the user.
// The page's title is never observed, so the window keeps its own.
#include "host/gtk/behaviours.h"
#include "host/gtk/web_view_behaviours.h"

namespace ormel::host::gtk {
namespace {

// Whatever ended the page's process, the page comes back: the current address is loaded again,
// as often as it takes.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) {
    webkit_web_view_reload(view);
}

}  // namespace

void attach_web_view_behaviours(gtk_host& host, view_entry& entry) {
    cancel_all_downloads(host.network_session());
    attach_response_policy(entry);
    attach_media_permission(entry);
    attach_file_chooser(entry);
    g_signal_connect(entry.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                     &entry);
}

}  // namespace ormel::host::gtk
