// The program's asset scheme: pages and their files served from the embedded assets.
#include "platform/shell/gtk/gtk_app.hpp"

#include "platform/base/url/url.hpp"
#include "platform/shell/assets.hpp"

namespace tarvik::shell::gtk {

bool GtkApp::is_asset_origin(const char* uri) const {
    if (uri == nullptr) {
        return false;
    }
    auto parsed = parse_url(uri);
    return parsed && parsed->scheme == config_.asset_scheme && parsed->host == "localhost";
}

void GtkApp::serve(WebKitURISchemeRequest* request) {
    auto fail = [request](const char* message) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message);
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
    };
    if (!is_asset_origin(webkit_uri_scheme_request_get_uri(request))) {
        return fail("no such asset host");
    }
    auto served = serve_asset(*config_.assets, webkit_uri_scheme_request_get_path(request));
    if (!served) {
        return fail("no such asset");
    }
    const gsize length = served->bytes.size();
    GBytes* bytes = g_bytes_new(served->bytes.data(), length);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
    webkit_uri_scheme_response_set_content_type(response, served->mime_type.c_str());
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    if (served->mime_type == "text/html") {
        soup_message_headers_append(headers, "Content-Security-Policy",
                                    config_.content_security_policy.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace tarvik::shell::gtk
