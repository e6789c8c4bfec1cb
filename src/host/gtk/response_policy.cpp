// What happens to a response that a browser might save as a download.
#include <glib.h>

#include "host/gtk/web_view_behaviours.h"

namespace ormel::host::gtk {
namespace {

enum class response_action { show_in_place, leave_page };

// The engine shows a type it supports in place even when the server asks for an attachment,
// because nothing is ever downloaded; a type it cannot show would be drawn as raw text if
// allowed, so the load is dropped and the page that was shown stays.
[[nodiscard]] response_action decide_response(bool engine_can_show) {
    return engine_can_show ? response_action::show_in_place : response_action::leave_page;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    const bool can_show = webkit_response_policy_decision_is_mime_type_supported(response) != FALSE;
    switch (decide_response(can_show)) {
        case response_action::show_in_place: webkit_policy_decision_use(decision); break;
        case response_action::leave_page: webkit_policy_decision_ignore(decision); break;
    }
    return TRUE;
}

}  // namespace

void attach_response_policy(view_entry& entry) {
    g_signal_connect(entry.view, "decide-policy", G_CALLBACK(on_decide_policy), &entry);
}

}  // namespace ormel::host::gtk
