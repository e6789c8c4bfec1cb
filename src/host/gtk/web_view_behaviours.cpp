// The web view's own behaviours: the web context, settings and website policies it is made with, and what it
// does with responses, downloads, capture and notification requests (page_reports.cpp: what
// the view says of its page). Script dialogs (alert, confirm, prompt) get no handler: the engine's own dialog asks the user. The page's title is
// never observed, so the window keeps its own.
#include "host/gtk/gtk_host.h"
#include "host/gtk/guarded.h"

namespace ormel::host::gtk {

gobject_ptr<WebKitWebContext> make_web_context() {
    // A page kept open all day leaves garbage the engine's collector is slow to come back for,
    // so the web process grows with every view built and dropped and every reload. The engine
    // gives memory back above a third of this limit (caches it can rebuild) and above half of it
    // (what it must recompute), checking every 30 s. A page the size of the hosted
    // application's stays below both at rest, so only that growth pays; the process is never
    // killed for its size (the kill threshold stays 0). bench/memory's README gives what the
    // limit saves and what a lower one costs.
    constexpr guint web_process_memory_limit_mib = 1200;
    const std::unique_ptr<WebKitMemoryPressureSettings, decltype(&webkit_memory_pressure_settings_free)> pressure(
        webkit_memory_pressure_settings_new(), &webkit_memory_pressure_settings_free);
    webkit_memory_pressure_settings_set_memory_limit(pressure.get(), web_process_memory_limit_mib);
    return gobject_ptr<WebKitWebContext>::adopt(
        WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", pressure.get(), nullptr)));
}

gobject_ptr<WebKitSettings> make_web_view_settings() {
    auto settings = gobject_ptr<WebKitSettings>::adopt(webkit_settings_new());
    WebKitSettings* s = settings.get();
    webkit_settings_set_enable_javascript(s, TRUE);
    // Audio and video may start from script; the website policies below do the real work.
    webkit_settings_set_media_playback_requires_user_gesture(s, FALSE);
    webkit_settings_set_enable_fullscreen(s, TRUE);
    webkit_settings_set_enable_tabs_to_links(s, TRUE);
    // No inspector, and so no "Inspect Element" in the context menu.
    webkit_settings_set_enable_developer_extras(s, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(s, FALSE);
    // A page's window.open must reach the new-window policy even without a click behind it, or
    // the engine drops it unseen: no window ever opens, the internal address loads in the
    // window and any other goes to the desktop.
    webkit_settings_set_javascript_can_open_windows_automatically(s, TRUE);
    // The user agent stays the engine's own: nothing is set.
    return settings;
}

gobject_ptr<WebKitWebsitePolicies> make_website_policies() {
    // Without this the engine lets media autoplay only when muted, whatever the setting says.
    return gobject_ptr<WebKitWebsitePolicies>::adopt(
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
}

namespace {

// ---- Responses --------------------------------------------------------------------------------

enum class response_action { show_in_place, leave_page };

// The engine shows a type it supports in place even when the server asks for an attachment,
// because nothing is ever downloaded; a type it cannot show would be drawn as raw text if
// allowed, so the load is dropped and the page that was shown stays.
[[nodiscard]] response_action decide_response(bool engine_can_show) {
    return engine_can_show ? response_action::show_in_place : response_action::leave_page;
}

gboolean on_decide_response(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    const bool can_show = webkit_response_policy_decision_is_mime_type_supported(response) != FALSE;
    switch (decide_response(can_show)) {
        case response_action::show_in_place: webkit_policy_decision_use(decision); break;
        case response_action::leave_page: webkit_policy_decision_ignore(decision); break;
    }
    return TRUE;
}

// ---- Downloads --------------------------------------------------------------------------------

constexpr const char* downloads_cancelled_key = "ormel-downloads-cancelled";

// Some downloads never pass a response decision (a[download], blob links, the PDF viewer's
// save button); the session sees them all, and none ever reaches the disk.
void on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer) {
    guarded([&] { webkit_download_cancel(download); });
}

// Connected once per session, whatever started the download.
void cancel_all_downloads(WebKitNetworkSession* session) {
    if (session == nullptr || g_object_get_data(G_OBJECT(session), downloads_cancelled_key) != nullptr) return;
    g_signal_connect(session, "download-started", G_CALLBACK(on_download_started), nullptr);
    g_object_set_data(G_OBJECT(session), downloads_cancelled_key, GINT_TO_POINTER(1));
}

// ---- Camera, microphone and screen capture ------------------------------------------------------

[[nodiscard]] permission_decision ask_media_callback(const view_entry& entry, WebKitWebView* view,
                                                     WebKitUserMediaPermissionRequest* media) {
    if (!entry.on_media_request) return permission_decision::deny;
    // The request carries no origin: the view's top-level address is all the engine tells.
    const char* uri = webkit_web_view_get_uri(view);
    return entry.on_media_request({
        .page_url = uri != nullptr ? uri : "",
        .audio = webkit_user_media_permission_is_for_audio_device(media) != FALSE,
        .video = webkit_user_media_permission_is_for_video_device(media) != FALSE,
        .display = webkit_user_media_permission_is_for_display_device(media) != FALSE,
    });
}

// ---- Desktop notifications ----------------------------------------------------------------------

[[nodiscard]] permission_decision ask_notification_callback(const view_entry& entry, WebKitWebView* view) {
    if (!entry.on_notification_request) return permission_decision::deny;
    const char* uri = webkit_web_view_get_uri(view);
    return entry.on_notification_request({.page_url = uri != nullptr ? uri : ""});
}

void on_notification_clicked(WebKitNotification*, gpointer window) {
    guarded([&] { gtk_window_present(GTK_WINDOW(window)); });
}

// The notification goes to the desktop's notification service, and a click on it to the page;
// the window comes to the front with it, as a browser's would. The handler goes with the window,
// should the notification outlive it.
gboolean on_show_notification(WebKitWebView*, WebKitNotification* notification, gpointer data) {
    return guarded(FALSE, [&] {
        const auto& entry = *static_cast<const view_entry*>(data);
        if (entry.native_window != nullptr) {
            g_signal_connect_object(notification, "clicked", G_CALLBACK(on_notification_clicked), entry.native_window,
                                    G_CONNECT_DEFAULT);
        }
        return show_on_desktop(notification) ? TRUE : FALSE;
    });
}

// Other permission requests keep the engine's default (denied).
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
    const auto& entry = *static_cast<view_entry*>(data);
    bool grant = false;
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        grant = guarded(permission_decision::deny, [&] {
                    return ask_media_callback(entry, view, WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request));
                }) == permission_decision::grant;
    } else if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
        grant = guarded(permission_decision::deny, [&] { return ask_notification_callback(entry, view); }) ==
                permission_decision::grant;
    } else {
        return FALSE;
    }
    // Every request is answered, so the page's promise always settles.
    if (grant) {
        webkit_permission_request_allow(request);
    } else {
        webkit_permission_request_deny(request);
    }
    return TRUE;
}

}  // namespace

void attach_web_view_behaviours(gtk_host& host, view_entry& entry) {
    cancel_all_downloads(host.network_session());
    g_signal_connect(entry.view, "decide-policy", G_CALLBACK(on_decide_response), &entry);
    g_signal_connect(entry.view, "permission-request", G_CALLBACK(on_permission_request), &entry);
    g_signal_connect(entry.view, "show-notification", G_CALLBACK(on_show_notification), &entry);
    attach_file_chooser(entry);
    attach_page_reports(entry);
    attach_spell_checking(entry);
}

}  // namespace ormel::host::gtk
