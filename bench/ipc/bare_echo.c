/* The limit of this engine for page calls: a GTK 4 window with one WebKitGTK web view on the
 * address given as its argument, and a scheme "echo" whose handler answers every request at once
 * with the request's own body and Content-Type. The page-call benchmark compares the program's
 * bridge with a fetch to echo://localhost/. */
#include "web_window.h"

/* The whole request body. The engine hands it over complete, so blocking reads on the main
 * thread return at once; each read asks for at least as much as has arrived so far, so that a
 * large body takes few reads and few reallocations. */
static GBytes* read_body(WebKitURISchemeRequest* request, GError** error) {
    GInputStream* in = webkit_uri_scheme_request_get_http_body(request);
    GByteArray* body = g_byte_array_new();
    if (in == NULL) return g_byte_array_free_to_bytes(body);
    gsize length = 0;
    for (;;) {
        gsize want = MAX(length, (gsize)65536);
        g_byte_array_set_size(body, (guint)(length + want));
        gssize got = g_input_stream_read(in, body->data + length, want, NULL, error);
        if (got < 0) {
            g_byte_array_unref(body);
            g_object_unref(in);
            return NULL;
        }
        if (got == 0) break;
        length += (gsize)got;
    }
    g_byte_array_set_size(body, (guint)length);
    g_object_unref(in);
    return g_byte_array_free_to_bytes(body);
}

static void answer(WebKitURISchemeRequest* request, gpointer unused) {
    (void)unused;
    GError* error = NULL;
    GBytes* body = read_body(request, &error);
    if (body == NULL) {
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    const char* type =
        soup_message_headers_get_one(webkit_uri_scheme_request_get_http_headers(request), "Content-Type");
    if (type == NULL) type = "application/octet-stream";

    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, (gint64)g_bytes_get_size(body));
    webkit_uri_scheme_response_set_status(response, 200, NULL);
    webkit_uri_scheme_response_set_content_type(response, type);
    /* The page reads neither header unless it is listed here: the content type set above stays
     * inside the engine, and the page's origin differs from echo://localhost. */
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    soup_message_headers_append(headers, "Content-Type", type);
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(body);
}

/* Secure, so that https pages may call it too, as they may call the program's bridge. */
static void register_echo(WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, "echo", answer, NULL, NULL);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "echo");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "echo");
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    return bench_web_window_run("org.example.bare_echo", argv[1], register_echo);
}
