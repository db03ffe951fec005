#include "platform/shell/url.hpp"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace tarvik::shell {
namespace {

std::string lower_ascii(std::string_view text) {
    std::string lowered(text);
    std::ranges::transform(lowered, lowered.begin(), [](char c) { return g_ascii_tolower(c); });
    return lowered;
}

}  // namespace

Result<ParsedUrl> parse_url(std::string_view text) {
    const std::string owned(text);
    GError* error = nullptr;
    std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(g_uri_parse(owned.c_str(), G_URI_FLAGS_ENCODED, &error),
                                                      &g_uri_unref);
    if (!uri) {
        std::string message = error->message;
        g_error_free(error);
        return std::unexpected("not a URL: " + message);
    }
    ParsedUrl parsed;
    parsed.scheme = lower_ascii(g_uri_get_scheme(uri.get()));
    if (const char* host = g_uri_get_host(uri.get()); host != nullptr && *host != '\0') {
        parsed.host = lower_ascii(host);
    }
    // Written back with the lower-cased scheme and host; everything else stays as given (already encoded).
    std::unique_ptr<GUri, decltype(&g_uri_unref)> normalised(
        g_uri_build(G_URI_FLAGS_ENCODED, parsed.scheme.c_str(), g_uri_get_userinfo(uri.get()),
                    parsed.host ? parsed.host->c_str() : g_uri_get_host(uri.get()), g_uri_get_port(uri.get()),
                    g_uri_get_path(uri.get()), g_uri_get_query(uri.get()), g_uri_get_fragment(uri.get())),
        &g_uri_unref);
    std::unique_ptr<char, decltype(&g_free)> written(g_uri_to_string(normalised.get()), &g_free);
    parsed.text = written.get();
    return parsed;
}

}  // namespace tarvik::shell
