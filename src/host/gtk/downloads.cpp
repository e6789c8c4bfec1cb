// No download ever reaches the disk.
#include "host/gtk/web_view_behaviours.h"

namespace ormel::host::gtk {
namespace {

constexpr const char* connected_key = "ormel-downloads-cancelled";

// Some downloads never pass a response decision (a[download], blob links, the PDF viewer's
// save button); the session sees them all.
void on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer) {
    webkit_download_cancel(download);
}

}  // namespace

void cancel_all_downloads(WebKitNetworkSession* session) {
    if (session == nullptr || g_object_get_data(G_OBJECT(session), connected_key) != nullptr) return;
    g_signal_connect(session, "download-started", G_CALLBACK(on_download_started), nullptr);
    g_object_set_data(G_OBJECT(session), connected_key, GINT_TO_POINTER(1));
}

}  // namespace ormel::host::gtk
