// What the window shows when its page cannot be: a lost web process is reloaded after a short
// pause until it has ended too often (then the window's own "stopped" page stays), and a main
// frame that cannot be reached for a network reason gets the window's own offline page, which
// tries again by itself when the network comes back and at growing intervals, and as soon as
// the server, asked every few seconds, accepts a connection again.
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "host/gtk/gobject_ptr.h"
#include "host/gtk/guarded.h"
#include "host/gtk/gtk_host.h"
#include "recovery/crash_bound.h"
#include "recovery/own_page.h"
#include "recovery/retry_delay.h"
#include "recovery/server_probe.h"

namespace ormel::host::gtk {

namespace {

constexpr const char* recovery_key = "ormel-page-recovery";

// The recovery state of one web view; lives as the view's own data, so that no timer or network
// handler outlives the view it acts on.
struct page_recovery {
    WebKitWebView* view = nullptr;
    recovery::crash_bound crashes;
    guint reload_timer = 0;
    guint retry_timer = 0;
    unsigned retry_attempt = 0;
    // When the unreachable address was last asked for (g_get_monotonic_time).
    gint64 last_attempt = 0;
    // The address the offline page stands for, and why; empty while a real page shows.
    std::string unreachable;
    std::optional<recovery::load_failure> cause;
    // The address of the last document of the application that committed: the view forgets its
    // address when its process is gone before the load has committed.
    std::string last_address;
    // The next commit is the window's own page, not a document of the hosted application.
    bool own_page_pending = false;
    gulong network_handler = 0;
    // Asking the server while the offline page shows: the server, the pause before the next
    // attempt, and the attempt under way (at most one), which the state's end cancels.
    recovery::probe_schedule probes;
    std::optional<recovery::probe_target> probe_target;
    guint probe_timer = 0;
    gobject_ptr<GCancellable> probe_attempt;
    gobject_ptr<GSocketClient> probe_client;

    page_recovery() = default;
    page_recovery(const page_recovery&) = delete;
    page_recovery& operator=(const page_recovery&) = delete;
    ~page_recovery() {
        if (reload_timer != 0) g_source_remove(reload_timer);
        if (retry_timer != 0) g_source_remove(retry_timer);
        if (probe_timer != 0) g_source_remove(probe_timer);
        if (probe_attempt) g_cancellable_cancel(probe_attempt.get());
        if (network_handler != 0) g_signal_handler_disconnect(g_network_monitor_get_default(), network_handler);
    }
};

[[nodiscard]] page_recovery* recovery_of(WebKitWebView* view) {
    return static_cast<page_recovery*>(g_object_get_data(G_OBJECT(view), recovery_key));
}

[[nodiscard]] guint milliseconds(std::chrono::steady_clock::duration d) {
    return static_cast<guint>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

void show_own_page(page_recovery& state, const std::string& html, const std::string& address) {
    state.own_page_pending = true;
    // The page stands in for `address`: its button's reload asks for that address again.
    webkit_web_view_load_alternate_html(state.view, html.c_str(), address.c_str(), nullptr);
}

void cancel_retry(page_recovery& state) {
    if (state.retry_timer != 0) g_source_remove(std::exchange(state.retry_timer, 0));
}

void stop_probing(page_recovery& state);

// ---- A lost web process -----------------------------------------------------------------------

gboolean on_reload_due(gpointer data) {
    auto* state = static_cast<page_recovery*>(data);
    state->reload_timer = 0;
    guarded([&] {
        const char* uri = webkit_web_view_get_uri(state->view);
        const std::string address = uri != nullptr && *uri != '\0' ? uri : state->last_address;
        if (state->crashes.on_process_ended(std::chrono::steady_clock::now()) ==
            recovery::crash_bound::action::reload) {
            webkit_web_view_reload(state->view);
            return;
        }
        std::fprintf(stderr, "ormel-desktop: the page stopped working %zu times within %lld s; not reloading %s\n",
                     recovery::crash_bound::limit,
                     static_cast<long long>(
                         std::chrono::duration_cast<std::chrono::seconds>(recovery::crash_bound::span).count()),
                     address.c_str());
        cancel_retry(*state);
        stop_probing(*state);
        show_own_page(*state, recovery::stopped_page(address), address);
    });
    return G_SOURCE_REMOVE;
}

// The end is counted when the pause is over, so that ends in quick succession (a replacement
// process that dies while it starts) make one reload, not one each.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) {
    guarded([&] {
        page_recovery* state = recovery_of(view);
        if (state == nullptr || state->reload_timer != 0) return;
        state->reload_timer = g_timeout_add(milliseconds(recovery::crash_bound::reload_delay), &on_reload_due, state);
    });
}

// ---- A page that cannot be reached ------------------------------------------------------------

struct failure_row {
    GQuark domain;
    int code;
    recovery::load_failure cause;
};

// The network's own errors, as the engine passes them on; anything else (a cancelled or
// policy-stopped load above all) keeps the engine's handling.
[[nodiscard]] std::optional<recovery::load_failure> classify(const GError* error) {
    if (error == nullptr) return std::nullopt;
    const std::array<failure_row, 10> rows{{
        {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, recovery::load_failure::no_network},
        {G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, recovery::load_failure::no_network},
        {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, recovery::load_failure::host_not_found},
        {G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, recovery::load_failure::host_not_found},
        {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, recovery::load_failure::no_answer},
        {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, recovery::load_failure::no_answer},
        {G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, recovery::load_failure::no_answer},
        {G_IO_ERROR, G_IO_ERROR_BROKEN_PIPE, recovery::load_failure::no_answer},
        {G_IO_ERROR, G_IO_ERROR_NOT_CONNECTED, recovery::load_failure::no_answer},
        {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, recovery::load_failure::certificate},
    }};
    for (const auto& row : rows) {
        if (error->domain != row.domain || error->code != row.code) continue;
        // A name that cannot be resolved, or a route that is missing, is the network's absence
        // when the desktop says there is none.
        if (row.cause != recovery::load_failure::certificate &&
            g_network_monitor_get_network_available(g_network_monitor_get_default()) == FALSE) {
            return recovery::load_failure::no_network;
        }
        return row.cause;
    }
    return std::nullopt;
}

void ask_again(page_recovery& state) {
    state.last_attempt = g_get_monotonic_time();
    webkit_web_view_load_uri(state.view, state.unreachable.c_str());
}

gboolean on_retry_due(gpointer data) {
    auto* state = static_cast<page_recovery*>(data);
    state->retry_timer = 0;
    guarded([&] {
        if (state->unreachable.empty()) return;
        state->probes.on_retry();
        ask_again(*state);
    });
    return G_SOURCE_REMOVE;
}

// ---- Asking the server ------------------------------------------------------------------------

void stop_probing(page_recovery& state) {
    if (state.probe_timer != 0) g_source_remove(std::exchange(state.probe_timer, 0));
    if (state.probe_attempt) g_cancellable_cancel(state.probe_attempt.get());
    state.probe_attempt = {};
    state.probe_target.reset();
}

gboolean on_probe_due(gpointer data);

void schedule_probe(page_recovery& state) {
    if (state.probe_timer != 0 || state.probe_attempt || !state.probe_target) return;
    state.probe_timer = g_timeout_add_seconds(static_cast<guint>(recovery::probe_interval.count()), &on_probe_due, &state);
}

// One attempt's own data: the state is reached only while the attempt is not cancelled, and the
// state cancels it when it ends.
struct probe_call {
    page_recovery* state;
    gobject_ptr<GCancellable> attempt;
};

void on_probe_done(GObject* client, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<probe_call> call(static_cast<probe_call*>(data));
    GError* failure = nullptr;
    const auto connection = gobject_ptr<GSocketConnection>::adopt(
        g_socket_client_connect_finish(G_SOCKET_CLIENT(client), result, &failure));
    if (failure != nullptr) g_error_free(failure);
    if (g_cancellable_is_cancelled(call->attempt.get())) return;
    page_recovery& state = *call->state;
    guarded([&] {
        state.probe_attempt = {};
        // Nothing was sent: the connection only showed that the server listens again.
        if (connection) g_io_stream_close(G_IO_STREAM(connection.get()), nullptr, nullptr);
        if (!connection || state.unreachable.empty()) {
            schedule_probe(state);
            return;
        }
        std::fprintf(stderr, "ormel-desktop: the server of %s answers again\n", state.unreachable.c_str());
        state.probes.on_answer();
        state.probe_target.reset();
        cancel_retry(state);
        ask_again(state);
    });
}

gboolean on_probe_due(gpointer data) {
    auto* state = static_cast<page_recovery*>(data);
    state->probe_timer = 0;
    guarded([&] {
        if (!state->probe_target || state->unreachable.empty()) return;
        if (!state->probe_client) {
            state->probe_client = gobject_ptr<GSocketClient>::adopt(g_socket_client_new());
            g_socket_client_set_timeout(state->probe_client.get(), static_cast<guint>(recovery::probe_timeout.count()));
        }
        const auto server = gobject_ptr<GSocketConnectable>::adopt(
            g_network_address_new(state->probe_target->host.c_str(), state->probe_target->port));
        state->probe_attempt = gobject_ptr<GCancellable>::adopt(g_cancellable_new());
        // The name is resolved and the connection made off the main thread's way: the answer
        // comes back to the main loop.
        g_socket_client_connect_async(state->probe_client.get(), server.get(), state->probe_attempt.get(),
                                      &on_probe_done, new probe_call{state, state->probe_attempt});
    });
    return G_SOURCE_REMOVE;
}

void start_probing(page_recovery& state, recovery::load_failure cause) {
    if (!state.probes.ask_while_offline(cause)) {
        stop_probing(state);
        return;
    }
    auto target = recovery::probe_target_for(cause, state.unreachable);
    if (target != state.probe_target) {
        stop_probing(state);
        state.probe_target = std::move(target);
    }
    schedule_probe(state);
}

void show_offline(page_recovery& state, recovery::load_failure cause, std::string address, const char* detail) {
    if (address != state.unreachable || cause != state.cause) {
        std::fprintf(stderr, "ormel-desktop: cannot reach %s: %s (%s)\n", address.c_str(),
                     std::string(recovery::cause_text(cause)).c_str(), detail);
    }
    cancel_retry(state);
    if (address != state.unreachable) state.last_attempt = g_get_monotonic_time();
    state.unreachable = std::move(address);
    state.cause = cause;
    show_own_page(state, recovery::offline_page(cause, state.unreachable), state.unreachable);
    start_probing(state, cause);
    // A certificate does not mend itself: only the user's Retry asks again.
    if (cause == recovery::load_failure::certificate) return;
    const auto delay = recovery::retry_delay(state.retry_attempt++);
    state.retry_timer = g_timeout_add_seconds(static_cast<guint>(delay.count()), &on_retry_due, &state);
}

gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar* failing_uri, GError* error, gpointer) {
    return guarded(FALSE, [&]() -> gboolean {
        page_recovery* state = recovery_of(view);
        const auto cause = classify(error);
        if (state == nullptr || !cause || failing_uri == nullptr) return FALSE;
        show_offline(*state, *cause, failing_uri, error->message);
        return TRUE;
    });
}

// Never a way to accept the certificate: the page is not shown over that connection.
gboolean on_load_failed_with_tls_errors(WebKitWebView* view, gchar* failing_uri, GTlsCertificate*,
                                        GTlsCertificateFlags, gpointer) {
    return guarded(FALSE, [&]() -> gboolean {
        page_recovery* state = recovery_of(view);
        if (state == nullptr || failing_uri == nullptr) return FALSE;
        show_offline(*state, recovery::load_failure::certificate, failing_uri, "certificate not trusted");
        return TRUE;
    });
}

void on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
    auto* state = static_cast<page_recovery*>(data);
    guarded([&] {
        if (available == FALSE || state->unreachable.empty() ||
            state->cause == recovery::load_failure::certificate) {
            return;
        }
        // The network is back: try again at once, the back-off starting afresh, but never sooner
        // than the shortest delay after the last try (a network comes back in several reports).
        cancel_retry(*state);
        state->retry_attempt = 0;
        const gint64 since = g_get_monotonic_time() - state->last_attempt;
        const gint64 shortest = std::chrono::microseconds(recovery::shortest_retry_delay).count();
        const auto wait = static_cast<guint>(since >= shortest ? 0 : (shortest - since) / 1000);
        state->retry_timer = g_timeout_add(wait, &on_retry_due, state);
    });
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto* entry = static_cast<view_entry*>(data);
    guarded([&] {
        if (page_recovery* state = recovery_of(view)) {
            if (!std::exchange(state->own_page_pending, false)) {
                // A document of the application is back: the offline page is over.
                if (const char* uri = webkit_web_view_get_uri(view)) state->last_address = uri;
                cancel_retry(*state);
                stop_probing(*state);
                state->probes.on_retry();
                state->unreachable.clear();
                state->cause.reset();
                state->retry_attempt = 0;
            }
        }
        if (entry->on_document_started) entry->on_document_started();
    });
}

}  // namespace

void attach_page_recovery(view_entry& entry) {
    auto* state = new page_recovery;
    state->view = entry.view;
    g_object_set_data_full(G_OBJECT(entry.view), recovery_key, state,
                           [](gpointer p) { delete static_cast<page_recovery*>(p); });
    state->network_handler =
        g_signal_connect(g_network_monitor_get_default(), "network-changed", G_CALLBACK(on_network_changed), state);
    g_signal_connect(entry.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &entry);
    g_signal_connect(entry.view, "load-failed", G_CALLBACK(on_load_failed), &entry);
    g_signal_connect(entry.view, "load-failed-with-tls-errors", G_CALLBACK(on_load_failed_with_tls_errors), &entry);
    g_signal_connect(entry.view, "load-changed", G_CALLBACK(on_load_changed), &entry);
}

void note_user_navigation(view_entry& entry) {
    if (page_recovery* state = recovery_of(entry.view)) state->crashes.on_user_acted();
}

}  // namespace ormel::host::gtk
