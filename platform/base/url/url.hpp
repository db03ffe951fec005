#pragma once
// Absolute URLs (RFC 3986), parsed by Boost.URL: the program's one URL parser, for the shell's pages and deep
// links, the link opener, the updater and the session client.

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result/result.hpp"

namespace tarvik {

struct ParsedUrl {
    std::string scheme;  // lower case
    std::optional<std::string>
        host;  // lower case, IPv6 without brackets; absent without an authority or a host
    std::optional<std::string> port;  // decimal, at most 65535; absent when not written
    std::string host_and_port;        // the authority without user information, exactly as written
    std::string target;               // path and query escaped as a browser sends them; "/" if no path
    std::string target_as_written;    // path and query exactly as written; "/" ahead of an empty path
    std::string text;                 // the URL written back with scheme and host in lower case
};

// Fails for text that is not an absolute URL. Pure; any thread.
Result<ParsedUrl> parse_url(std::string_view text);

// `reference` (absolute or relative, as in a Location header) resolved against the absolute URL `base`.
Result<std::string> resolve_url(std::string_view base, std::string_view reference);

}  // namespace tarvik
