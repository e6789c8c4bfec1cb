// Asking a server whether it accepts a connection: the name is resolved and the connection made
// off the main thread's way, nothing is sent, and the answer comes back to the main loop.
#include <memory>

#include "host/gtk/gtk_host.h"
#include "host/gtk/guarded.h"

namespace ormel::host::gtk {

namespace {

// One attempt's own data: the host is reached only while the attempt is not cancelled, and
// whoever cancels it forgets it first.
struct probe_call {
    gtk_host* host;
    pending_id id;
    gobject_ptr<GCancellable> attempt;
    std::move_only_function<void(bool)> answered;
};

}  // namespace

void gtk_host::finish_probe(GObject* client, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<probe_call> call(static_cast<probe_call*>(data));
    GError* failure = nullptr;
    const auto connection = gobject_ptr<GSocketConnection>::adopt(
        g_socket_client_connect_finish(G_SOCKET_CLIENT(client), result, &failure));
    if (failure != nullptr) g_error_free(failure);
    // Nothing was sent: the connection only showed that the server listens.
    if (connection) g_io_stream_close(G_IO_STREAM(connection.get()), nullptr, nullptr);
    if (g_cancellable_is_cancelled(call->attempt.get())) return;
    call->host->m_probes.erase(call->id);
    guarded([&] { call->answered(static_cast<bool>(connection)); });
}

pending_id gtk_host::probe_server(std::string server, std::uint16_t port, std::chrono::seconds timeout,
                                  std::move_only_function<void(bool accepted)> answered) {
    if (!m_probe_client) m_probe_client = gobject_ptr<GSocketClient>::adopt(g_socket_client_new());
    g_socket_client_set_timeout(m_probe_client.get(), static_cast<guint>(timeout.count()));
    const auto address = gobject_ptr<GSocketConnectable>::adopt(g_network_address_new(server.c_str(), port));
    const pending_id id = ++m_last_probe;
    auto attempt = gobject_ptr<GCancellable>::adopt(g_cancellable_new());
    m_probes.emplace(id, attempt);
    g_socket_client_connect_async(m_probe_client.get(), address.get(), attempt.get(), &gtk_host::finish_probe,
                                  new probe_call{this, id, attempt, std::move(answered)});
    return id;
}

void gtk_host::cancel_probe(pending_id probe) {
    const auto found = m_probes.find(probe);
    if (found == m_probes.end()) return;
    g_cancellable_cancel(found->second.get());
    m_probes.erase(found);
}

}  // namespace ormel::host::gtk
