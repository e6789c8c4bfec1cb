#pragma once
// The program's end of page calls: the `ipc` scheme and the `ipc` message channel of every web
// view end here, in one invoke request whose key is checked before any of its body is read; the
// dispatcher's answer goes back the way the call came.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/invoke.h"
#include "host/host.h"

namespace ormel::bridge {

/// The scheme page calls are posted to.
inline constexpr std::string_view ipc_scheme = "ipc";

/// Bodies and messages up to this size are parsed where they arrive, on the main thread; larger
/// ones on a worker.
inline constexpr std::size_t inline_call_size = host::main_thread_body_size;

class transport {
public:
    /// The window that holds the web view with the given label, or nothing when there is no such
    /// web view.
    using window_lookup = std::function<std::optional<std::string>(std::string_view)>;
    /// Runs a task on a worker thread.
    using worker = std::function<void(host::task)>;

    /// Answers go through `platform` (posting to the main loop, evaluating scripts); `dispatch`
    /// authorizes and runs each call whose key matches `invoke_key`, on the main thread; large
    /// bodies are read through `on_worker`.
    transport(host::host& platform, std::string invoke_key, window_lookup window_of, dispatcher dispatch,
              worker on_worker);

    /// Serves one request of the `ipc` scheme. Every request is finished exactly once.
    void serve_scheme_request(host::scheme_request request, host::scheme_responder respond);

    /// Takes one message of the native channel of the web view `webview_label`.
    void receive_channel_message(std::string_view webview_label, host::channel_message message);

private:
    struct scheme_call;

    /// Whether `key` is this launch's; says so on standard error when it is not.
    [[nodiscard]] bool admit(std::string_view key) const;
    /// Reads the body of a scheme call whose key has matched, and dispatches the call.
    void complete_scheme_call(scheme_call call, bool on_main);
    /// Reads one channel message and dispatches its call.
    void complete_channel_call(std::string webview_label, std::string window_label, host::channel_message message,
                               bool on_main);
    /// Runs `work` now when `on_main`, otherwise posts it to the main thread.
    void on_main_thread(bool on_main, host::task work);

    host::host& m_platform;
    std::string m_invoke_key;
    window_lookup m_window_of;
    dispatcher m_dispatch;
    worker m_on_worker;
};

}  // namespace ormel::bridge
