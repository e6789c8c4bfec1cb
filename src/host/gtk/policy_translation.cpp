// Translates the engine's navigation and new-window decisions into the core's requests, and the
// core's answers back. Response decisions belong to other handlers: they pass through here.
#include "host/gtk/gtk_host.h"

namespace ormel::host::gtk {

namespace {

navigation_request to_request(WebKitNavigationAction* action) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    return navigation_request{
        .url = uri != nullptr ? uri : "",
        // WebKitGTK 6.0 does not say which frame navigates, nor whether a navigation will be a
        // download: downloads are caught when the network session starts them.
        .main_frame = std::nullopt,
        .is_download = false,
        .is_redirect = webkit_navigation_action_is_redirect(action) != FALSE,
        .user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE,
    };
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    auto* entry = static_cast<view_entry*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // Let it through: the engine then emits "create", where the new-window handler decides
        // for this request and for window.open alike.
        return FALSE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    auto answer = navigation_decision::allow;
    if (entry->on_navigation) {
        try {
            answer = entry->on_navigation(to_request(action));
        } catch (...) {
            answer = navigation_decision::cancel;
        }
    }
    if (answer == navigation_decision::allow) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    auto* entry = static_cast<view_entry*>(data);
    if (!entry->on_new_window) return nullptr;
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    // The features of window.open are known only on the new view, which is never made.
    new_window_request r{
        .url = uri != nullptr ? uri : "",
        .features = {},
        .user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE,
    };
    try {
        static_cast<void>(entry->on_new_window(r));
    } catch (...) {
    }
    // Whatever the answer, no second window is opened: nothing in the program asks for one.
    return nullptr;
}

}  // namespace

void attach_policy(view_entry& entry) {
    g_signal_connect(entry.view, "decide-policy", G_CALLBACK(on_decide_policy), &entry);
    g_signal_connect(entry.view, "create", G_CALLBACK(on_create), &entry);
}

}  // namespace ormel::host::gtk
