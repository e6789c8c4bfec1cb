// What a web view tells the core about its page, in the host's words: its web process ended, a
// main-frame load failed for a reason of the network's (and which), the desktop's network came
// or went, a document committed. What follows is the core's to decide.
#include <array>
#include <optional>

#include "host/gtk/gtk_host.h"
#include "host/gtk/guarded.h"

namespace ormel::host::gtk {

namespace {

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
    auto* entry = static_cast<view_entry*>(data);
    guarded([&] {
        if (entry->on_process_ended) entry->on_process_ended();
    });
}

struct failure_row {
    GQuark domain;
    int code;
    load_failure cause;
};

// The network's own errors, as the engine passes them on; anything else (a cancelled or
// policy-stopped load above all) keeps the engine's handling.
[[nodiscard]] std::optional<load_failure> classify(const GError* error) {
    if (error == nullptr) return std::nullopt;
    const std::array<failure_row, 10> rows{{
        {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, load_failure::no_network},
        {G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, load_failure::no_network},
        {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, load_failure::host_not_found},
        {G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, load_failure::host_not_found},
        {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, load_failure::no_answer},
        {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, load_failure::no_answer},
        {G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, load_failure::no_answer},
        {G_IO_ERROR, G_IO_ERROR_BROKEN_PIPE, load_failure::no_answer},
        {G_IO_ERROR, G_IO_ERROR_NOT_CONNECTED, load_failure::no_answer},
        {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, load_failure::certificate},
    }};
    for (const auto& row : rows) {
        if (error->domain == row.domain && error->code == row.code) return row.cause;
    }
    return std::nullopt;
}

[[nodiscard]] bool network_available() {
    return g_network_monitor_get_network_available(g_network_monitor_get_default()) != FALSE;
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error, gpointer data) {
    auto* entry = static_cast<view_entry*>(data);
    return guarded(FALSE, [&]() -> gboolean {
        const auto cause = classify(error);
        if (!entry->on_load_failed || !cause || failing_uri == nullptr) return FALSE;
        entry->on_load_failed(
            {.url = failing_uri, .cause = *cause, .detail = error->message, .network_available = network_available()});
        return TRUE;
    });
}

// Never a way to accept the certificate: the page is not shown over that connection.
gboolean on_load_failed_with_tls_errors(WebKitWebView*, gchar* failing_uri, GTlsCertificate*, GTlsCertificateFlags,
                                        gpointer data) {
    auto* entry = static_cast<view_entry*>(data);
    return guarded(FALSE, [&]() -> gboolean {
        if (!entry->on_load_failed || failing_uri == nullptr) return FALSE;
        entry->on_load_failed({.url = failing_uri,
                               .cause = load_failure::certificate,
                               .detail = "certificate not trusted",
                               .network_available = network_available()});
        return TRUE;
    });
}

void on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
    auto* entry = static_cast<view_entry*>(data);
    guarded([&] {
        if (entry->on_network_changed) entry->on_network_changed(available != FALSE);
    });
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto* entry = static_cast<view_entry*>(data);
    guarded([&] {
        if (entry->on_document_started) entry->on_document_started();
    });
}

}  // namespace

void attach_page_reports(view_entry& entry) {
    // Disconnected with the view's own handlers, by the entry as their data.
    g_signal_connect(g_network_monitor_get_default(), "network-changed", G_CALLBACK(on_network_changed), &entry);
    g_signal_connect(entry.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &entry);
    g_signal_connect(entry.view, "load-failed", G_CALLBACK(on_load_failed), &entry);
    g_signal_connect(entry.view, "load-failed-with-tls-errors", G_CALLBACK(on_load_failed_with_tls_errors), &entry);
    g_signal_connect(entry.view, "load-changed", G_CALLBACK(on_load_changed), &entry);
}

void detach_page_reports(view_entry& entry) {
    g_signal_handlers_disconnect_by_data(g_network_monitor_get_default(), &entry);
}

void report_user_navigation(view_entry& entry) {
    if (entry.on_user_navigation) entry.on_user_navigation();
}

}  // namespace ormel::host::gtk
