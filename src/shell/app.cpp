#include "shell/app.h"

#include "bridge/builtin_events.h"
#include "bridge/drag_event.h"
#include "bridge/json_text.h"
#include "bridge/page_scripts.h"
#include "recovery/page_recovery.h"
#include "shell/dispatch.h"
#include "support/startup_trace.h"

#include <algorithm>
#include <utility>

namespace ormel::shell {

namespace {

bridge::dispatcher intercepted(bridge::dispatcher own, const dispatch_interceptor& intercept) {
    return intercept ? intercept(std::move(own)) : own;
}

// Where a drag over a web view becomes its page event, for the listeners of that web view (and
// those of every event); the drag itself stays the shell's, so the page's document sees neither
// drag nor drop. A delivery that fails has nobody to report to.
void deliver_drag_event(app& application, std::string_view webview_label, const host::drag_event& event) {
    const bridge::drag_message message = bridge::drag_event_message(event);
    static_cast<void>(application.emit(message.name, bridge::json_text(message.payload),
                                       bridge::event_filter::webview(std::string(webview_label))));
}

}  // namespace

app::app(std::unique_ptr<const manifest::Manifest> manifest, host::host& host, std::string invoke_key,
         std::string invoke_initialization, std::vector<std::unique_ptr<extension>> extensions, setup_hook setup,
         dispatch_interceptor intercept, std::string os_name)
    : m_manifest(std::move(manifest)),
      m_host(host),
      m_invoke_key(std::move(invoke_key)),
      m_invoke_initialization(std::move(invoke_initialization)),
      m_os_name(std::move(os_name)),
      m_extensions(std::move(extensions)),
      m_setup(std::move(setup)),
      m_shell_scheme(m_manifest->assets, m_manifest->settings.security),
      m_transport(
          host, m_invoke_key, [this](std::string_view label) { return m_registry.window_of(label); },
          intercepted(dispatcher_for(*this), intercept),
          // The pool is made after the transport and ends before it; no call is read before
          // the loop runs, and the pool runs what it was given before it ends.
          [this](host::task work) { m_tasks.submit(std::move(work)); }),
      m_tasks(task_pool::default_size()) {}

app::~app() = default;

void app::attach_recovery(host::webview_options& webview) {
    // Held by the view's callbacks, so it ends with the view, and its timers with it.
    auto recovery = std::make_shared<recovery::page_recovery>(m_host, webview.label);
    webview.on_process_ended = [recovery] { recovery->on_process_ended(); };
    webview.on_load_failed = [recovery](const host::load_failure_report& report) { recovery->on_load_failed(report); };
    webview.on_network_changed = [recovery](bool available) { recovery->on_network_changed(available); };
    webview.on_user_navigation = [recovery] { recovery->on_user_navigation(); };
    webview.on_document_started = [recovery,
                                   next = forgetting_listeners(webview.label, std::move(webview.on_document_started))] {
        recovery->on_document_started();
        next();
    };
}

const extension* app::find_extension(std::string_view name) const {
    for (const auto& e : m_extensions) {
        if (e->name() == name) return e.get();
    }
    return nullptr;
}

extension* app::find_extension(std::string_view name) {
    return const_cast<extension*>(std::as_const(*this).find_extension(name));
}

bool app::extensions_allow_navigation(const url::url& target) const {
    return std::ranges::all_of(m_extensions, [&target](const auto& e) { return e->allows_navigation(target); });
}

std::expected<void, support::error> app::ensure_schemes() {
    // One registration serves every web view; a view made later finds the handlers there. Both
    // are secure, so that a page of an https origin may use them without a mixed-content block.
    if (m_schemes_registered) return {};
    auto shell = m_host.register_scheme(std::string(manifest::shell_scheme),
                                        host::scheme_options{.secure = true, .cors_enabled = true},
                                        [this](host::scheme_request request, host::scheme_responder respond) {
                                            serve_shell_request(std::move(request), std::move(respond));
                                        });
    if (!shell) return std::unexpected(std::move(shell.error()));
    auto ipc = m_host.register_scheme(std::string(bridge::ipc_scheme),
                                      host::scheme_options{.secure = true, .cors_enabled = true},
                                      [this](host::scheme_request request, host::scheme_responder respond) {
                                          m_transport.serve_scheme_request(std::move(request), std::move(respond));
                                      });
    if (!ipc) return std::unexpected(std::move(ipc.error()));
    m_schemes_registered = true;
    return {};
}

std::expected<std::vector<host::user_script>, support::error> app::scripts_for(
    const host::window_options& window, const host::webview_options& webview,
    bridge::webview_script_settings settings) const {
    std::vector<host::user_script> extension_scripts;
    for (const auto& e : m_extensions) {
        if (auto script = e->page_script()) extension_scripts.push_back({std::move(*script), true});
    }
    return bridge::build_script_list({
        .window_label = window.label,
        .webview_label = webview.label,
        .settings = settings,
        .freeze_prototype = m_manifest->settings.security.freeze_prototype,
        .extension_scripts = extension_scripts,
        .extra_scripts = webview.scripts,
        .invoke_initialization = m_invoke_initialization,
        .pattern = m_manifest->settings.security.pattern,
        .os_name = m_os_name,
    });
}

void app::serve_shell_request(host::scheme_request request, host::scheme_responder respond) {
    // Decompressing and typing the body happen on a worker; the host delivers the answer on the
    // main thread.
    auto context = m_registry.scheme_context_of(request.webview_label);
    if (!context) context = m_shell_scheme.unknown_webview();
    m_tasks.submit([context = std::move(context), method = std::move(request.method), address = std::move(request.url),
                    respond = std::move(respond)]() mutable {
        respond(manifest::answer_shell_request(*context, method, address));
    });
}

std::expected<window_handle, support::error> app::create_webview_window(
    host::window_options window, host::webview_options webview, bridge::webview_script_settings script_settings) {
    if (m_loop_closed) return std::unexpected(loop_closed_error());
    if (auto served = ensure_schemes(); !served) {
        return std::unexpected(served.error());
    }
    // Made before anything is recorded: a script that cannot be filled in fails the creation.
    auto scripts = scripts_for(window, webview, script_settings);
    if (!scripts) return std::unexpected(std::move(scripts.error()));
    webview.scripts = std::move(*scripts);
    webview.on_channel_message = [this, label = webview.label](host::channel_message message) {
        m_transport.receive_channel_message(label, std::move(message));
    };
    // The back and forward buttons reach the page as its own mouse events; the page may keep the
    // history where it is by cancelling the release.
    webview.on_history_button = [this, label = webview.label](const host::history_button_event& event) {
        if (auto script = bridge::history_button_script(event)) static_cast<void>(evaluate_script(label, *script));
    };
    webview.on_drag = [this, label = webview.label](const host::drag_event& event) {
        deliver_drag_event(*this, label, event);
    };
    // The window origin of the view's `shell` answers is that of its initial address, fixed now.
    if (auto added = m_registry.add(window.label, webview.label, m_shell_scheme.context_for_new_webview(webview.url));
        !added) {
        return std::unexpected(added.error());
    }

    attach_recovery(webview);
    host::window_events events = window_events_for(window.label, webview.label);

    std::string window_label = window.label;
    std::string webview_label = webview.label;
    auto created = m_host.create_window(std::move(window), std::move(webview), std::move(events));
    if (!created) {
        m_registry.remove_window(window_label);
        return std::unexpected(std::move(created.error()));
    }
    // Listeners elsewhere hear of the new window; a delivery that fails does not undo it.
    static_cast<void>(emit(bridge::builtin_events::window_created,
                           bridge::json_text(bridge::builtin_events::label_payload(window_label)),
                           bridge::event_filter::none()));
    static_cast<void>(emit(bridge::builtin_events::webview_created,
                           bridge::json_text(bridge::builtin_events::label_payload(webview_label)),
                           bridge::event_filter::none()));
    return window_handle{std::move(window_label)};
}

std::expected<void, support::error> app::navigate(std::string_view webview, std::string_view url) {
    if (m_loop_closed) return std::unexpected(loop_closed_error());
    if (!m_registry.has_webview(webview)) {
        return std::unexpected(support::error{"webview `" + std::string(webview) + "` not found"});
    }
    auto done = m_host.navigate(webview, url);
    if (!done) return std::unexpected(std::move(done.error()));
    return {};
}

std::expected<void, support::error> app::evaluate_script(std::string_view webview, std::string script) {
    if (m_loop_closed) return std::unexpected(loop_closed_error());
    if (!m_registry.has_webview(webview)) {
        return std::unexpected(support::error{"webview `" + std::string(webview) + "` not found"});
    }
    auto done = m_host.evaluate_script(webview, std::move(script));
    if (!done) return std::unexpected(std::move(done.error()));
    return {};
}

std::expected<void, support::error> app::post_to_main(host::task work) {
    if (m_loop_closed) return std::unexpected(loop_closed_error());
    m_host.post(std::move(work));
    return {};
}

std::expected<int, support::error> app::run() {
    // The loop runs once per process; after it, nothing is left to run requests on.
    if (m_loop_closed) return std::unexpected(loop_closed_error());
    std::optional<support::error> setup_failure;
    const int status = m_host.run([this, &setup_failure] {
        support::trace::stage("loop ready");
        host::window_icon icon = m_manifest->default_window_icon;
        icon.name = m_manifest->settings.identity.identifier;
        m_host.set_window_icon(icon);
        // The manifest declares no windows, so the setup hook is the only source of windows.
        if (!m_setup) return;
        std::expected<void, support::error> done;
        try {
            done = m_setup(*this);
        } catch (const std::exception& e) {
            done = std::unexpected(support::error{e.what()});
        } catch (...) {
            done = std::unexpected(support::error{"unknown failure"});
        }
        if (!done) {
            setup_failure = std::move(done.error());
            m_host.quit();
        }
    });
    m_loop_closed = true;
    if (setup_failure) return std::unexpected(support::error{setup_failure_message(*setup_failure)});
    return status;
}

support::error loop_closed_error() { return support::error{"the event loop has been closed"}; }

std::string setup_failure_message(const support::error& hook_error) {
    return "Failed to setup app: error encountered during setup hook: " + hook_error.description;
}

std::string launch_failure_message(std::string_view description) {
    return "erreur au lancement de Ormel Desktop: " + std::string(description);
}

}  // namespace ormel::shell
