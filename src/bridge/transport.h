#pragma once
// The shell's half of page calls: the `ipc` scheme and the `ipc` message channel of every web
// view end here, in one invoke request whose key is checked before anything else happens; the
// dispatcher's answer goes back the way the call came.

#include <functional>
#include <string>
#include <string_view>

#include "bridge/invoke.h"
#include "host/host.h"

namespace ormel::bridge {

/// The scheme page calls are posted to.
inline constexpr std::string_view ipc_scheme = "ipc";

class transport {
public:
    /// Says whether a web view with the given label exists.
    using webview_lookup = std::function<bool(std::string_view)>;

    /// Answers go through `platform` (posting to the main loop, evaluating scripts); `dispatch`
    /// authorizes and runs each call whose key matches `invoke_key`.
    transport(host::host& platform, std::string invoke_key, webview_lookup has_webview, dispatcher dispatch);

    /// Serves one request of the `ipc` scheme. Every request is finished exactly once.
    void serve_scheme_request(host::scheme_request request, host::scheme_responder respond);

    /// Takes one message of the native channel of the web view `webview_label`.
    void receive_channel_message(std::string_view webview_label, host::channel_message message);

private:
    /// Checks the key; on a match hands the call to the dispatcher with `respond`.
    [[nodiscard]] bool admit(invoke_request& request);

    host::host& m_platform;
    std::string m_invoke_key;
    webview_lookup m_has_webview;
    dispatcher m_dispatch;
};

}  // namespace ormel::bridge
