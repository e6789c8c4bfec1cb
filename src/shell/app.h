#pragma once
// The application object: owns the manifest, the extensions, the task pool, the record of
// windows and web views and the page listeners; creates windows through the host, emits events
// to pages and runs the event loop.

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/channel.h"
#include "bridge/event_filter.h"
#include "bridge/event_registry.h"
#include "bridge/invoke.h"
#include "bridge/script_list.h"
#include "bridge/transport.h"
#include "host/host.h"
#include "manifest/manifest.h"
#include "manifest/shell_scheme_server.h"
#include "shell/extension.h"
#include "shell/task_pool.h"
#include "shell/webview_registry.h"
#include "support/error.h"
#include "url/url.h"

namespace ormel::shell {

class app;

/// Runs once when the event loop is ready; an error stops the program.
using setup_hook = std::function<std::expected<void, support::error>(app&)>;

/// Wraps the dispatch of page calls: takes the shell's own dispatcher, returns the one page calls
/// go to. For test builds, whose test-only commands answer before authorization sees them.
using dispatch_interceptor = std::function<bridge::dispatcher(bridge::dispatcher)>;

/// A window that exists, found by its label.
struct window_handle {
    std::string label;
};

/// A copyable, non-owning reference to the running application, for callbacks. The application
/// outlives every window, so a handle held by a window's callback never dangles.
class app_handle {
public:
    explicit app_handle(app& a) : m_app(&a) {}
    [[nodiscard]] app& get() const { return *m_app; }
    app* operator->() const { return m_app; }
    app& operator*() const { return *m_app; }

private:
    app* m_app;
};

class app {
public:
    /// `invoke_initialization`: the page script that carries `invoke_key`, rendered once.
    /// `os_name`: the operating system the page scripts are written for.
    app(std::unique_ptr<const manifest::Manifest> manifest, host::host& host, std::string invoke_key,
        std::string invoke_initialization, std::vector<std::unique_ptr<extension>> extensions, setup_hook setup,
        dispatch_interceptor intercept = {}, std::string os_name = std::string(bridge::os_name));
    ~app();

    app(const app&) = delete;
    app& operator=(const app&) = delete;

    [[nodiscard]] const manifest::Manifest& manifest() const { return *m_manifest; }
    [[nodiscard]] std::string_view invoke_key() const { return m_invoke_key; }
    [[nodiscard]] host::host& platform() { return m_host; }
    [[nodiscard]] task_pool& tasks() { return m_tasks; }
    [[nodiscard]] app_handle handle() { return app_handle(*this); }

    [[nodiscard]] std::span<const std::unique_ptr<extension>> extensions() const { return m_extensions; }
    /// The extension registered under `name`, or null.
    [[nodiscard]] const extension* find_extension(std::string_view name) const;
    [[nodiscard]] extension* find_extension(std::string_view name);

    /// The bodies of channel messages waiting for the page to fetch them.
    [[nodiscard]] bridge::channel_data_queue& channel_data() { return m_channel_data; }

    /// Creates a window with its web view, shows it and starts loading the view's address. The
    /// view's pages get the bridge's scripts, the extensions' scripts, then `webview.scripts`, and
    /// their calls reach the shell over the `ipc` scheme and channel, and the window's life is the
    /// shell's to follow. `webview.on_navigation` decides the view's navigations alone; a policy
    /// that lets extensions veto them asks extensions_allow_navigation.
    /// A label that is taken, a script that cannot be made, or a platform failure is returned as
    /// the error.
    [[nodiscard]] std::expected<window_handle, support::error> create_webview_window(
        host::window_options window, host::webview_options webview,
        bridge::webview_script_settings script_settings = {});

    [[nodiscard]] bool has_window(std::string_view label) const { return m_registry.has_window(label); }
    [[nodiscard]] bool has_webview(std::string_view label) const { return m_registry.has_webview(label); }
    /// The label of the window that holds the web view `webview_label`, if it exists.
    [[nodiscard]] std::optional<std::string> window_of(std::string_view webview_label) const {
        return m_registry.window_of(webview_label);
    }

    /// Whether every extension's navigation hook lets a web view go to `target`.
    [[nodiscard]] bool extensions_allow_navigation(const url::url& target) const;

    /// Loads `url` in the web view labelled `webview`.
    [[nodiscard]] std::expected<void, support::error> navigate(std::string_view webview, std::string_view url);
    /// Evaluates `script` in the web view labelled `webview`. Call on the main thread.
    [[nodiscard]] std::expected<void, support::error> evaluate_script(std::string_view webview, std::string script);
    /// Runs `work` on the main thread. Callable from any thread.
    /// Refused once the event loop has ended: the task is dropped and the error returned.
    [[nodiscard]] std::expected<void, support::error> post_to_main(host::task work);

    /// The page listeners of every web view. Safe to use from any thread.
    [[nodiscard]] bridge::listener_registry& listeners() { return m_listeners; }

    /// Delivers `event` with `payload_json`, JSON text, to the page listeners that `filter` lets
    /// through (and to every listener of kind Any), one delivery script per web view that has any.
    /// The text goes into the scripts as it is. A script that cannot be evaluated stops the
    /// delivery there and is returned. Call on the main thread.
    [[nodiscard]] std::expected<void, support::error> emit(std::string_view event, std::string_view payload_json,
                                                           const bridge::event_filter& filter);

    /// Runs the event loop until the last window is gone or the application quits, calling the
    /// setup hook once the loop is ready. Returns the exit status, or the setup hook's failure
    /// (the loop has then been ended) as an error whose description is the full message.
    [[nodiscard]] std::expected<int, support::error> run();

private:
    /// Gives `webview` the recovery of its page: what it shows when its web process is lost or its
    /// page cannot be reached; then, on each new document, the listeners of the old one are forgotten.
    void attach_recovery(host::webview_options& webview);
    /// Registers the `shell` and `ipc` schemes with the host the first time a web view is made.
    [[nodiscard]] std::expected<void, support::error> ensure_schemes();
    /// The scripts of a new web view, in injection order.
    [[nodiscard]] std::expected<std::vector<host::user_script>, support::error> scripts_for(
        const host::window_options& window, const host::webview_options& webview,
        bridge::webview_script_settings settings) const;
    /// What the shell follows of the window `window_label` holding the web view `webview_label`:
    /// its registry record, its listeners and the built-in events it emits.
    [[nodiscard]] host::window_events window_events_for(std::string window_label, std::string webview_label);
    /// `callback`, after the listener records of the web view `webview_label` are dropped.
    [[nodiscard]] std::function<void()> forgetting_listeners(std::string webview_label, std::function<void()> callback);
    /// Answers one `shell` request on the task pool, with the context of the asking web view.
    void serve_shell_request(host::scheme_request request, host::scheme_responder respond);

    std::unique_ptr<const manifest::Manifest> m_manifest;
    host::host& m_host;
    std::string m_invoke_key;
    std::string m_invoke_initialization;
    std::string m_os_name;
    std::vector<std::unique_ptr<extension>> m_extensions;
    setup_hook m_setup;
    webview_registry m_registry;
    manifest::shell_scheme_server m_shell_scheme;
    bool m_schemes_registered = false;
    bridge::channel_data_queue m_channel_data;
    bridge::transport m_transport;
    bridge::listener_registry m_listeners;
    // Set when run() has returned; read from any thread by post_to_main.
    std::atomic<bool> m_loop_closed{false};
    task_pool m_tasks;
};

/// The refusal of a request that comes after the event loop has ended.
[[nodiscard]] support::error loop_closed_error();

/// The message that stops the program when the setup hook fails.
[[nodiscard]] std::string setup_failure_message(const support::error& hook_error);

/// The message that stops the program when the application cannot be built at launch.
[[nodiscard]] std::string launch_failure_message(std::string_view description);

}  // namespace ormel::shell
