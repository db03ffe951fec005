#include "platform/base/url/url.hpp"

#include <algorithm>
#include <cctype>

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

bool is_hex_digit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Browsers and the system hand over URLs with characters that RFC 3986 leaves to escapes ("<", "|", "{",
// letters beyond ASCII): they are escaped here, as a browser would on the wire. The escapes already written
// stay as they are, so a '%' must start one; white space and control characters stay refused.
Result<std::string> escape_lenient(std::string_view text) {
    static constexpr auto uri_chars = urls::unreserved_chars + urls::gen_delim_chars + urls::sub_delim_chars;
    static constexpr char hex_digits[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) {
            return std::unexpected("not a URL: white space or a control character");
        }
        if (c == '%') {
            if (at + 2 >= text.size() || !is_hex_digit(text[at + 1]) || !is_hex_digit(text[at + 2])) {
                return std::unexpected("not a URL: a '%' that is not followed by two hexadecimal digits");
            }
            escaped += c;
        } else if (uri_chars(c)) {
            escaped += c;
        } else {
            escaped += '%';
            escaped += hex_digits[byte >> 4];
            escaped += hex_digits[byte & 0x0f];
        }
    }
    return escaped;
}

// The authority and the path with query exactly as `text` writes them. The escaping above never touches
// ':', '/', '?' or '#', so these split the given text where the parser split the escaped one.
struct WrittenParts {
    std::string_view authority;
    std::string_view target;
};
WrittenParts written_parts(std::string_view text) {
    std::string_view rest = text.substr(text.find(':') + 1);
    rest = rest.substr(0, rest.find('#'));
    WrittenParts parts;
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t authority_end = std::min(rest.find_first_of("/?"), rest.size());
        parts.authority = rest.substr(0, authority_end);
        rest.remove_prefix(authority_end);
    }
    parts.target = rest;
    return parts;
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
    parsed.target = view->encoded_path().empty() ? "/" : std::string(view->encoded_path());
    if (view->has_query()) {
        parsed.target += "?" + std::string(view->encoded_query());
    }
    const WrittenParts as_written = written_parts(text);
    parsed.host_and_port = as_written.authority.substr(as_written.authority.rfind('@') + 1);
    parsed.target_as_written = as_written.target.starts_with('/') ? std::string(as_written.target)
                                                                  : "/" + std::string(as_written.target);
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
