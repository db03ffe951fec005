#include "platform/base/url/url.hpp"

#include <algorithm>
#include <cctype>

#include <boost/url/encode.hpp>
#include <boost/url/grammar/lut_chars.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/rfc/gen_delim_chars.hpp>
#include <boost/url/rfc/sub_delim_chars.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <boost/url/url.hpp>

namespace tarvik {
namespace {

namespace urls = boost::urls;

std::string lower_ascii(std::string_view text) {
    std::string lowered(text);
    std::ranges::transform(lowered, lowered.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    return lowered;
}

// Every character a URI may hold as it stands, '%' of its escapes included.
constexpr auto kUriChars =
    urls::unreserved_chars + urls::gen_delim_chars + urls::sub_delim_chars + urls::grammar::lut_chars('%');

// Browsers and the system hand over URLs with characters that RFC 3986 leaves to escapes ("<", "|", "{",
// letters beyond ASCII): they are escaped here, as a browser would on the wire. White space and control
// characters stay refused.
Result<std::string> escape_lenient(std::string_view text) {
    if (std::ranges::any_of(text,
                            [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; })) {
        return std::unexpected("not a URL: white space or a control character");
    }
    return urls::encode(text, kUriChars);
}

}  // namespace

Result<ParsedUrl> parse_url(std::string_view text) {
    auto escaped = escape_lenient(text);
    if (!escaped) {
        return std::unexpected(escaped.error());
    }
    auto view = urls::parse_uri(*escaped);
    if (!view) {
        return std::unexpected("not a URL: " + view.error().message());
    }
    // Written back with the lower-cased scheme and host; everything else stays as given (already encoded).
    urls::url written(*view);
    written.set_scheme(lower_ascii(view->scheme()));
    ParsedUrl parsed;
    parsed.scheme = written.scheme();
    if (view->has_authority() && !view->encoded_host().empty()) {
        written.set_encoded_host(lower_ascii(view->encoded_host()));
        parsed.host = lower_ascii(view->encoded_host_address());
    }
    if (view->has_port() && !view->port().empty()) {
        const std::string_view port = view->port();
        if (port.size() > 5 || std::stoul(std::string(port)) > 65535) {
            return std::unexpected("not a URL: the port " + std::string(port) + " is out of range");
        }
        parsed.port = std::string(port);
    }
    parsed.host_and_port = written.encoded_host_and_port();
    parsed.target = view->encoded_path().empty() ? "/" : std::string(view->encoded_path());
    if (view->has_query()) {
        parsed.target += "?" + std::string(view->encoded_query());
    }
    parsed.text = written.buffer();
    return parsed;
}

Result<std::string> resolve_url(std::string_view base, std::string_view reference) {
    auto escaped_base = escape_lenient(base);
    auto escaped_reference = escape_lenient(reference);
    if (!escaped_base || !escaped_reference) {
        return std::unexpected("cannot resolve " + std::string(reference) + " against " + std::string(base));
    }
    auto base_view = urls::parse_uri(*escaped_base);
    auto reference_view = urls::parse_uri_reference(*escaped_reference);
    if (!base_view || !reference_view) {
        return std::unexpected("cannot resolve " + std::string(reference) + " against " + std::string(base));
    }
    urls::url resolved;
    if (auto done = urls::resolve(*base_view, *reference_view, resolved); !done) {
        return std::unexpected("cannot resolve " + std::string(reference) + ": " + done.error().message());
    }
    return std::string(resolved.buffer());
}

}  // namespace tarvik
