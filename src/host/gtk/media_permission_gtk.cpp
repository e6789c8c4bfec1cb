// Camera, microphone and screen capture requests, answered by the core's decision.
#include "host/gtk/web_view_behaviours.h"

namespace ormel::host::gtk {
namespace {

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return FALSE;
    auto* entry = static_cast<view_entry*>(data);
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    // The request carries no origin: the view's top-level address is all the engine tells.
    const char* uri = webkit_web_view_get_uri(view);
    const media_request asked{
        .page_url = uri != nullptr ? uri : "",
        .audio = webkit_user_media_permission_is_for_audio_device(media) != FALSE,
        .video = webkit_user_media_permission_is_for_video_device(media) != FALSE,
        .display = webkit_user_media_permission_is_for_display_device(media) != FALSE,
    };
    auto decision = media_decision::deny;
    if (entry->on_media_request) {
        try {
            decision = entry->on_media_request(asked);
        } catch (...) {
            decision = media_decision::deny;
        }
    }
    // Every request is answered, so the page's promise always settles.
    if (decision == media_decision::grant) {
        webkit_permission_request_allow(request);
    } else {
        webkit_permission_request_deny(request);
    }
    return TRUE;
}

}  // namespace

void attach_media_permission(view_entry& entry) {
    g_signal_connect(entry.view, "permission-request", G_CALLBACK(on_permission_request), &entry);
}

}  // namespace ormel::host::gtk
