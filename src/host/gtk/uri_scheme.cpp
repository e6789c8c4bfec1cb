// Custom URI schemes: requests handed to the core, answers delivered on the main thread.
#include <libsoup/soup.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

#include "host/gtk/gobject_ptr.h"
#include "host/gtk/gtk_host.h"
#include "host/gtk/guarded.h"

namespace ormel::host::gtk {

namespace {

// Holds one engine request until it is answered. Answered or dropped on any thread, it touches
// the request only on the main thread.
class pending_reply {
public:
    pending_reply(gtk_host& host, WebKitURISchemeRequest* request)
        : m_host(&host), m_request(gobject_ptr<WebKitURISchemeRequest>::ref(request)) {}
    pending_reply(pending_reply&&) noexcept = default;
    pending_reply(const pending_reply&) = delete;
    pending_reply& operator=(const pending_reply&) = delete;
    pending_reply& operator=(pending_reply&&) = delete;

    ~pending_reply() {
        // Unanswered: the page's request stays pending; only our reference goes, on the main
        // thread, with the task that carries it.
        if (!m_request) return;
        m_host->post([request = std::move(m_request)] {});
    }

    void operator()(scheme_response response) {
        if (!m_request) return;
        // An answer given on the main thread, most often inside the engine's own callback,
        // finishes the request at once: a round trip through the loop would only add latency.
        if (g_main_context_is_owner(g_main_context_default()) != FALSE) {
            finish(std::exchange(m_request, {}).get(), std::move(response));
            return;
        }
        m_host->post([request = std::exchange(m_request, {}), response = std::move(response)]() mutable {
            finish(request.get(), std::move(response));
        });
    }

private:
    static void finish(WebKitURISchemeRequest* request, scheme_response response) {
        auto* bytes = new std::string(std::move(response.body));
        const std::unique_ptr<GBytes, decltype(&g_bytes_unref)> body(
            g_bytes_new_with_free_func(
                bytes->data(), bytes->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, bytes),
            &g_bytes_unref);
        const auto length = static_cast<gint64>(g_bytes_get_size(body.get()));
        const auto stream = gobject_ptr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(body.get()));
        const auto reply =
            gobject_ptr<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), length));
        webkit_uri_scheme_response_set_status(reply.get(), static_cast<guint>(response.status), nullptr);
        // The type given as a content type is not visible to the page as a header, so it is set
        // both ways.
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        for (const auto& h : response.headers) {
            if (g_ascii_strcasecmp(h.name.c_str(), "Content-Type") == 0) {
                webkit_uri_scheme_response_set_content_type(reply.get(), h.value.c_str());
            }
            soup_message_headers_append(headers, h.name.c_str(), h.value.c_str());
        }
        webkit_uri_scheme_response_set_http_headers(reply.get(), headers);  // takes the headers
        webkit_uri_scheme_request_finish_with_response(request, reply.get());
    }

    gtk_host* m_host;
    gobject_ptr<WebKitURISchemeRequest> m_request;
};

// What of a body is read on the main thread before the rest goes to the background: a page's
// ordinary call is read at once, a large one never holds the window.
constexpr std::size_t read_at_once = main_thread_body_size;

// One body being read. The engine hands the body over complete, so reads return at once; each
// asks for at least as much as has arrived so far, straight into the body, so that a large page
// call takes a few reads and no second copy. Only what a read brought counts as the body's: the
// room past it is neither cleared nor touched, so a large body costs the memory of its own bytes
// and not that of a zeroed buffer up to twice its size (with its first-touch page faults).
struct body_reading {
    gobject_ptr<GInputStream> stream;
    request_body::receiver receive;
    std::string bytes = {};
    std::unique_ptr<GError, decltype(&g_error_free)> failure{nullptr, &g_error_free};

    // Reads until the end, or until `limit` bytes have come; false when a read failed.
    bool read_until(std::size_t limit) {
        while (bytes.size() < limit) {
            const std::size_t length = bytes.size();
            const std::size_t want = std::max<std::size_t>(4096, length);
            gssize n = 0;
            GError* error = nullptr;
            bytes.resize_and_overwrite(length + want, [&](char* data, std::size_t) {
                n = g_input_stream_read(stream.get(), data + length, want, nullptr, &error);
                return length + static_cast<std::size_t>(std::max<gssize>(n, 0));
            });
            if (n < 0) {
                failure.reset(error);
                return false;
            }
            if (n == 0) break;
        }
        return true;
    }

    void deliver() {
        if (failure) {
            return receive(std::unexpected(
                support::error{std::string("the request body could not be read: ") + failure->message}));
        }
        receive(std::move(bytes));
    }
};

// The rest of a large body is read on a worker of GIO's, in one go, and handed over back on the
// main thread.
void read_rest(GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* reading = static_cast<body_reading*>(data);
    static_cast<void>(reading->read_until(std::numeric_limits<std::size_t>::max()));
    g_task_return_boolean(task, TRUE);
}

void on_rest_read(GObject*, GAsyncResult*, gpointer data) {
    std::unique_ptr<body_reading> reading(static_cast<body_reading*>(data));
    guarded([&] { reading->deliver(); });
}

void read_body(gobject_ptr<GInputStream> stream, request_body::receiver receive) {
    auto reading = std::make_unique<body_reading>(body_reading{std::move(stream), std::move(receive)});
    // What a page's ordinary call sends is read at once, here.
    if (!reading->read_until(read_at_once) || reading->bytes.size() < read_at_once) return reading->deliver();
    body_reading* held = reading.get();
    const auto task = gobject_ptr<GTask>::adopt(g_task_new(nullptr, nullptr, &on_rest_read, reading.release()));
    g_task_set_task_data(task.get(), held, nullptr);
    g_task_run_in_thread(task.get(), &read_rest);
}

request_body body_of(WebKitURISchemeRequest* request) {
    auto stream = gobject_ptr<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
    if (!stream) return {};
    return request_body::to_read([stream = std::move(stream)](request_body::receiver receive) mutable {
        read_body(std::move(stream), std::move(receive));
    });
}

scheme_request to_request(gtk_host& host, WebKitURISchemeRequest* request) {
    scheme_request r;
    if (WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request)) {
        if (view_entry* entry = host.find_by_view(view)) r.webview_label = entry->webview_label;
    }
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    r.method = method != nullptr ? method : "GET";
    r.url = webkit_uri_scheme_request_get_uri(request);
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        SoupMessageHeadersIter it;
        soup_message_headers_iter_init(&it, headers);
        const char* name = nullptr;
        const char* value = nullptr;
        while (soup_message_headers_iter_next(&it, &name, &value)) r.headers.push_back({name, value});
    }
    r.body = body_of(request);
    return r;
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* entry = static_cast<scheme_entry*>(data);
    const bool handed = guarded(false, [&] {
        entry->handler(to_request(*entry->host, request), pending_reply(*entry->host, request));
        return true;
    });
    if (handed) return;
    const std::unique_ptr<GError, decltype(&g_error_free)> failure(
        g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "the scheme handler failed"), &g_error_free);
    webkit_uri_scheme_request_finish_error(request, failure.get());
}

}  // namespace

std::expected<void, support::error> gtk_host::register_scheme(std::string scheme, scheme_options options,
                                                              scheme_handler handler) {
    WebKitWebContext* context = web_context();
    auto& entry =
        *m_schemes.emplace_back(std::make_unique<scheme_entry>(scheme_entry{this, scheme, std::move(handler)}));
    webkit_web_context_register_uri_scheme(context, entry.scheme.c_str(), &on_scheme_request, &entry, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    if (options.secure) webkit_security_manager_register_uri_scheme_as_secure(security, entry.scheme.c_str());
    if (options.cors_enabled)
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, entry.scheme.c_str());
    return {};
}

}  // namespace ormel::host::gtk
